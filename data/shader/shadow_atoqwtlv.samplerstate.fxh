// The shadow map: depths read unfiltered, all lit beyond its edges.
MinFilter = Point;
MagFilter = Point;
MipFilter = Point;
AddressU = Border;
AddressV = Border;
AddressW = Border;
MipLodBias = 0.0;
MaxAnisotropy = 1;
MaxMipLevel = 0;
BorderColor = 0xFFFFFFFF;

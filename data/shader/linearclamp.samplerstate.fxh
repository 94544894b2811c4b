// Filtered, edges held.
MinFilter = Linear;
MagFilter = Linear;
MipFilter = Linear;
AddressU = Clamp;
AddressV = Clamp;
AddressW = Clamp;
MipLodBias = 0.0;
MaxAnisotropy = 1;
MaxMipLevel = 0;
BorderColor = 0x00000000;

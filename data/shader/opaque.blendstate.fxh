// Opaque: the colour replaces what is drawn.
AlphaBlendEnable = FALSE;
AlphaTestEnable = FALSE;
SeparateAlphaBlendEnable = FALSE;
TextureFactor = 0xFFFFFFFF;
AlphaRef = 0;
AlphaFunc = Greater;
SrcBlend = One;
DestBlend = Zero;
BlendOp = Add;
SrcBlendAlpha = One;
DestBlendAlpha = Zero;
BlendOpAlpha = Add;
ColorWriteEnable = 0x0F;
ColorWriteEnable1 = 0x0F;
ColorWriteEnable2 = 0x0F;
ColorWriteEnable3 = 0x0F;

// Glowing: added to what is drawn.
AlphaBlendEnable = TRUE;
AlphaTestEnable = FALSE;
SeparateAlphaBlendEnable = FALSE;
TextureFactor = 0xFFFFFFFF;
AlphaRef = 0;
AlphaFunc = Greater;
SrcBlend = SrcAlpha;
DestBlend = One;
BlendOp = Add;
SrcBlendAlpha = SrcAlpha;
DestBlendAlpha = One;
BlendOpAlpha = Add;
ColorWriteEnable = 0x0F;
ColorWriteEnable1 = 0x0F;
ColorWriteEnable2 = 0x0F;
ColorWriteEnable3 = 0x0F;

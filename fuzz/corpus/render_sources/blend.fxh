// Transparent: blended over what is drawn by its alpha.
AlphaBlendEnable = TRUE;
AlphaTestEnable = FALSE;
SeparateAlphaBlendEnable = FALSE;
TextureFactor = 0xFFFFFFFF;
AlphaRef = 0;
AlphaFunc = Greater;
SrcBlend = SrcAlpha;
DestBlend = InvSrcAlpha;
BlendOp = Add;
SrcBlendAlpha = SrcAlpha;
DestBlendAlpha = InvSrcAlpha;
BlendOpAlpha = Add;
ColorWriteEnable = 0x0F;
ColorWriteEnable1 = 0x0F;
ColorWriteEnable2 = 0x0F;
ColorWriteEnable3 = 0x0F;

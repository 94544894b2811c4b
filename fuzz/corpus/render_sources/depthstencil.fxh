// Transparent objects: depth tested, not written.
ZEnable = TRUE;
ZWriteEnable = FALSE;
ZFunc = LessEqual;
StencilEnable = FALSE;
TwoSidedStencilMode = FALSE;
StencilRef = 0;
StencilMask = 0xFFFFFFFF;
StencilWriteMask = 0xFFFFFFFF;
StencilFunc = Always;
StencilPass = Keep;
StencilFail = Keep;
StencilZFail = Keep;
CCWStencilFunc = Always;
CCWStencilPass = Keep;
CCWStencilFail = Keep;
CCWStencilZFail = Keep;

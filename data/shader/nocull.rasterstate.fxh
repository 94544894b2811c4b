// Both sides drawn.
CullMode = None;
FillMode = Solid;
ScissorTestEnable = FALSE;
DepthBias = 0.0;
SlopeScaleDepthBias = 0.0;

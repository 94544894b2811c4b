// Back faces culled.
CullMode = CCW;
FillMode = Solid;
ScissorTestEnable = FALSE;
DepthBias = 0.0;
SlopeScaleDepthBias = 0.0;

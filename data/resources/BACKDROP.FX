// Backdrop: draws one screen-filling quad with the default shaders.
// Built-in fallback; the renderer reads its effects in its own form.
technique backdrop
{
    vertexshader default.vsh
    pixelshader default.psh
    blendstate default.blendstate
    depthstencilstate default.depthstencilstate
    rasterstate default.rasterstate
}

# Every GPU program of the module. `./dev shaders` compiles this table into compiled/, and the build turns it into the
# VX_SHADER resources, named base + variant + stage + API ("WIDELINE6PSDX11").
#
#   vx_program(BASE SOURCE [VARIANTS digit...] [DEFINES NAME=VALUE...] [APIS DX11|DX12...])
#   vx_shader_text(NAME SOURCE [APIS DX11|DX12...])
#   vx_effect_text(NAME SOURCE APIS DX10|DX11|DX12...)
#
# A source has the entry points VertexMain and PixelMain. The variant sets VX_GLOW and VX_OIT, each 0 or 1:
# 0 plain, 1 glow, 6 per-pixel transparency, 7 glow with per-pixel transparency.

# Polylines and hatch lines
vx_program(basicsegment lines/basic_segment.hlsl VARIANTS 0 6)
vx_program(basicline lines/basic_line.hlsl VARIANTS 0 6)
vx_program(segment lines/smooth_segment.hlsl VARIANTS 0 1 6 7)
vx_program(simpleline lines/simple_line.hlsl VARIANTS 0 1 6 7)
vx_program(wideline lines/wide_line.hlsl VARIANTS 0 1 6 7)
vx_program(ltsimpleline lines/dashed_line.hlsl VARIANTS 0 1 6 7)
vx_program(ltwideline lines/wide_dashed_line.hlsl VARIANTS 0 1 6 7)
vx_program(gradientline lines/gradient_line.hlsl VARIANTS 0 1 6 7)
vx_program(lthatchsimpleline lines/hatch_line.hlsl VARIANTS 0 1 6 7)
vx_program(lthatchwideline lines/hatch_wide_line.hlsl VARIANTS 0 1 6 7)
vx_program(lthatchcaps lines/hatch_caps.hlsl VARIANTS 0 1 6 7)
# Triangles
vx_program(trianglelist triangles/flat.hlsl VARIANTS 0 1 6 7 DEFINES STRIP=0)
vx_program(trianglestrip triangles/flat.hlsl VARIANTS 0 1 6 7 DEFINES STRIP=1)
vx_program(gdtrianglelist triangles/gouraud.hlsl VARIANTS 0 6 DEFINES STRIP=0)
vx_program(gdtrianglestrip triangles/gouraud.hlsl VARIANTS 0 6 DEFINES STRIP=1)
vx_program(textrianglelist triangles/textured.hlsl VARIANTS 0 6 DEFINES STRIP=0)
vx_program(textrianglestrip triangles/textured.hlsl VARIANTS 0 6 DEFINES STRIP=1)

# Points
vx_program(singledot points/dot.hlsl VARIANTS 0 6)
vx_program(glowdot points/glow_dot.hlsl VARIANTS 0 6)

# Text
vx_program(text text/glyph.hlsl VARIANTS 0 1 6 7 APIS DX12)

# Per-pixel transparency, and its pieces as source text for the effects that are compiled at run time
vx_program(oit_clear transparency/clear.hlsl)
vx_program(oit_blend transparency/resolve.hlsl)
vx_shader_text(OIT_COLOR common/color.h APIS DX11)
vx_shader_text(OIT_SCREEN common/screen.h APIS DX11)
vx_shader_text(OIT_COMMON common/oit_base.h APIS DX11)
vx_shader_text(OIT_FRAG common/oit_frag.h APIS DX11)

# The 3D device's effects: one body each, which the engine compiles in variants at run time
vx_effect_text(VXSOLID effects/vxsolid.fx APIS DX10 DX11 DX12)
vx_effect_text(LINEAA effects/lineaa.fx APIS DX10 DX11 DX12)
vx_effect_text(SIMPLE effects/simple.fx APIS DX10 DX11 DX12)
vx_effect_text(PHONG effects/phong.fx APIS DX10 DX11 DX12)
vx_effect_text(GOOCH effects/gooch.fx APIS DX10 DX11 DX12)
vx_effect_text(DEPTH effects/depth.fx APIS DX10 DX11 DX12)
vx_effect_text(SHADOW effects/shadow.fx APIS DX10 DX11 DX12)
vx_effect_text(DEPTHMERGE effects/depthmerge.fx APIS DX10 DX11 DX12)
vx_effect_text(LINEINSTANCEAA effects/lineinstanceaa.fx APIS DX11 DX12)
vx_effect_text(LWLINE effects/lwline.fx APIS DX11 DX12)
vx_effect_text(FWIGGLE effects/fwiggle.fx APIS DX11)
vx_effect_text(TEXTUREDEDGE effects/texturededge.fx APIS DX11)
vx_effect_text(LINEGLOWBIN effects/lineglow.fx APIS DX10 DX11)
vx_effect_text(LINEGLOW effects/lineglow.fx APIS DX12)
vx_effect_text(POINTGLOWBIN effects/pointglow.fx APIS DX10 DX11)
vx_effect_text(POINTGLOW effects/pointglow.fx APIS DX12)

# Arcs
vx_program(ellipse arcs/body.hlsl VARIANTS 0 1 6 7
           DEFINES CIRCLE=0 DASHED=0 INDEX_TEX=gEllipseIndexTex ORDER_TEX=gEllipticalArcDashDrawOrderZTex)
vx_program(circle arcs/body.hlsl VARIANTS 0 1 6 7
           DEFINES CIRCLE=1 DASHED=0 INDEX_TEX=gCircleIndexTex ORDER_TEX=gCircleArcDashDrawOrderZTex)
vx_program(ellipsecaps arcs/caps.hlsl VARIANTS 0 1 6 7
           DEFINES DASHED=0 INDEX_TEX=gCapsIndexTex ORDER_TEX=gEllipticalArcCapsDrawOrderZTex)
vx_program(ltcircle arcs/body.hlsl VARIANTS 0 1 6 7
           DEFINES CIRCLE=1 DASHED=1 INDEX_TEX=gCircleLineTypeIndexTex ORDER_TEX=gCircleLineTypeDrawOrderZTex)
vx_program(ltellipsecaps arcs/caps.hlsl VARIANTS 0 1 6 7
           DEFINES DASHED=1 INDEX_TEX=gCircleLineTypeCapsIndexTex ORDER_TEX=gCircleLineTypeCapsDrawOrderZTex)
vx_program(ltellipse arcs/body.hlsl VARIANTS 0 1 6 7
           DEFINES CIRCLE=0 DASHED=1 INDEX_TEX=gEllipseLineTypeIndexTex ORDER_TEX=gEllipticalArcLineTypeDashDrawOrderZTex)

# The Basic level, clip masks and partial clears.
vx_program(basicprim basic/primitive.hlsl VARIANTS 0 6 DEFINES GRADIENT=0 TEXTURED=0 FILL=0)
vx_program(gradient basic/primitive.hlsl VARIANTS 0 6 DEFINES GRADIENT=1 TEXTURED=0 FILL=0)
vx_program(textured basic/primitive.hlsl VARIANTS 0 6 DEFINES GRADIENT=0 TEXTURED=1 FILL=1)
vx_program(basicfill basic/primitive.hlsl VARIANTS 0 6 DEFINES GRADIENT=0 TEXTURED=0 FILL=1)
vx_program(gradientfill basic/primitive.hlsl VARIANTS 0 6 DEFINES GRADIENT=1 TEXTURED=0 FILL=1)
vx_program(drawstencil masks/stencil.hlsl VARIANTS 0)
vx_program(clearregion masks/clear_region.hlsl VARIANTS 0)

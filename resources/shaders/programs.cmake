# Every GPU program of the module. `./dev shaders` compiles this table into compiled/, and the build turns it into the
# VX_SHADER resources, named base + variant + stage + API ("WIDELINE6PSDX11").
#
#   vx_program(BASE SOURCE [VARIANTS digit...] [DEFINES NAME=VALUE...] [APIS DX11|DX12...])
#   vx_shader_text(NAME SOURCE [APIS DX11|DX12...])
#
# A source has the entry points VertexMain and PixelMain. The variant sets VX_GLOW and VX_OIT, each 0 or 1:
# 0 plain, 1 glow, 6 per-pixel transparency, 7 glow with per-pixel transparency.

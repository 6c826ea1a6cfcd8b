/*
 * Turns a TFtlModel into the bytes of an FTL entry by appending records to one string, so the
 * order of the appends is the file layout. BuildFtl does the writing; GridModel, FigureModel and
 * the box helper only fill models for it. SampleModels joins box models with BMP textures and a
 * TEA animation into pairs of path and bytes. Groups, actions and selections name vertices by
 * number, so they depend on the order in which the vertices were pushed. Indices go out as given,
 * without a range check.
 */
#include "tests/support/FtlFixture.h"

#include "tests/support/ByteWriter.h"
#include "tests/support/TeaFixture.h"
#include "tests/support/WavFixture.h"

#include <cmath>
#include <cstring>

namespace {

// Bytes the reader keeps but does not interpret: a pattern that tells records apart.
void filler(std::string& s, size_t n, size_t record) {
    // Record 0 starts 1, 4, 7 and record 1 starts 8, 11, 14, so bytes taken from the wrong record
    // show up as different; the mask wraps values past 255.
    for (size_t i = 0; i < n; ++i) s += char((record * 7 + i * 3 + 1) & 0xFF);
}
// Cuts a long text and pads a short one with zeros, so the field has exactly size bytes whatever
// comes in. A text that fills the field gets no closing zero: "FTL" in 4 bytes ends in one, a
// four-letter identity does not.
void name(std::string& s, const std::string& text, size_t size) {
    std::string field = text.substr(0, size);
    field.resize(size, '\0');
    s += field;
}

} // namespace

// Overwrites in place and never grows the string, so Offset + 3 must already lie inside Bytes. The
// cast to unsigned makes the shifts work on the plain bits: -1 becomes four 0xFF bytes.
void PatchInt32(std::string& Bytes, size_t Offset, int32_t Value) {
    for (int i = 0; i < 4; ++i)
        Bytes[Offset + size_t(i)] = char((uint32_t(Value) >> (8 * i)) & 0xFF);
}

// The sizes of the appends must add up to the constants in the header, because tests find fields
// by them. The part before the 3D header is 4 + 4 + 512 + 6 * 4 = 544 bytes, which is
// FtlFixedSize.
std::string BuildFtl(const TFtlModel& M) {
    std::string s;
    name(s, M.Identity, 4);
    PutF32(s, M.Version);
    filler(s, 512, 0);
    // The 3D header follows the offsets directly, so its offset equals the fixed size; -1 marks a
    // section that is absent, as for the five others below.
    PutI32(s, M.No3DData ? -1 : int32_t(FtlFixedSize));
    for (int i = 1; i < 6; ++i) PutI32(s, -1);
    if (M.No3DData) return s;

    // The six counts come in the order in which the sections follow. With the 260 filler bytes
    // they make the 284 bytes of FtlHeaderSize.
    PutI32(s, int32_t(M.Vertices.size()));
    PutI32(s, int32_t(M.Faces.size()));
    PutI32(s, int32_t(M.Textures.size()));
    PutI32(s, int32_t(M.Groups.size()));
    PutI32(s, int32_t(M.Actions.size()));
    PutI32(s, int32_t(M.Selections.size()));
    filler(s, 260, 1);
    // A vertex record is 32 + 6 * 4 = 56 bytes (FtlVertexSize), with the position before the
    // normal.
    for (size_t i = 0; i < M.Vertices.size(); ++i) {
        const TFtlVertex& v = M.Vertices[i];
        filler(s, 32, i);
        PutF32(s, v.X), PutF32(s, v.Y), PutF32(s, v.Z);
        PutF32(s, v.NX), PutF32(s, v.NY), PutF32(s, v.NZ);
    }
    // A face record is 16 + 3 * 2 + 2 + 12 + 12 + 12 + 4 + 52 = 116 bytes (FtlFaceSize). All three
    // U values come before the three V values, not in pairs.
    for (size_t i = 0; i < M.Faces.size(); ++i) {
        const TFtlFace& f = M.Faces[i];
        filler(s, 16, i);
        for (uint16_t v : f.Vertex) Put16(s, v);
        // A face without a texture (-1) goes out as 0xFFFF, the same 16 bits.
        Put16(s, uint16_t(f.Texture));
        for (float u : f.U) PutF32(s, u);
        for (float v : f.V) PutF32(s, v);
        filler(s, 12, i);
        PutF32(s, f.Transparency);
        filler(s, 52, i);
    }
    for (const std::string& t : M.Textures) name(s, t, 256);
    for (size_t i = 0; i < M.Groups.size(); ++i) {
        const TFtlGroup& g = M.Groups[i];
        name(s, g.Name, 256);
        PutI32(s, g.Origin);
        PutI32(s, int32_t(g.Indices.size()));
        filler(s, 8, i);
    }
    // The index lists come after the last group record, one list behind the other. A reader can
    // only split them by the counts written above, so both loops must go through the groups in the
    // same order. Selections below are laid out in the same way.
    for (const TFtlGroup& g : M.Groups)
        for (int32_t v : g.Indices) PutI32(s, v);
    for (size_t i = 0; i < M.Actions.size(); ++i) {
        name(s, M.Actions[i].Name, 256);
        PutI32(s, M.Actions[i].Vertex);
        filler(s, 8, i);
    }
    for (size_t i = 0; i < M.Selections.size(); ++i) {
        name(s, M.Selections[i].Name, 64);
        PutI32(s, int32_t(M.Selections[i].Indices.size()));
        filler(s, 4, i);
    }
    for (const TFtlSelection& sel : M.Selections)
        for (int32_t v : sel.Indices) PutI32(s, v);
    return s;
}

// Columns and Rows must be at least 1, since the positions are divided by them. Vertex numbers are
// cut to 16 bits in the faces, so the grid may have at most 65536 vertices.
TFtlModel GridModel(int Columns, int Rows, int Textures, int Transparent) {
    TFtlModel m;
    for (int t = 0; t < Textures; ++t)
        m.Textures.push_back("GRAPH\\OBJ3D\\TEXTURES\\GRID" + std::to_string(t) + ".BMP");
    // One more vertex than quads in each direction, row by row. With 3 columns X runs -128, -42.7,
    // 42.7, 128.
    for (int r = 0; r <= Rows; ++r)
        for (int c = 0; c <= Columns; ++c) {
            TFtlVertex v;
            v.X = -128.0f + 256.0f * float(c) / float(Columns);
            v.Y = -128.0f + 256.0f * float(r) / float(Rows);
            v.NZ = -1;
            m.Vertices.push_back(v);
        }
    int n = 0;
    auto face = [&](int a, int b, int c, float ua, float va, float ub, float vb, float uc, float vc,
                    int16_t tex) {
        TFtlFace f;
        f.Vertex[0] = uint16_t(a), f.Vertex[1] = uint16_t(b), f.Vertex[2] = uint16_t(c);
        f.U[0] = ua, f.V[0] = va, f.U[1] = ub, f.V[1] = vb, f.U[2] = uc, f.V[2] = vc;
        f.Texture = tex;
        // Counted before the test, so the numbering starts at 1: with Transparent = 4 the fourth
        // and eighth faces are transparent and the first is not.
        ++n;
        if (Transparent > 0 && n % Transparent == 0) f.Transparency = 0.5f;
        m.Faces.push_back(f);
    };
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) {
            // Rows are Columns + 1 vertices apart. In a 3 x 3 grid the quad at r = 1, c = 2 has i
            // = 6 and the corners 6, 7, 11 and 10; its triangles are 6, 7, 11 and 6, 11, 10. With
            // two textures both take number 5 % 2 = 1.
            const int i = r * (Columns + 1) + c;
            const float u0 = float(c) / float(Columns), u1 = float(c + 1) / float(Columns);
            const float v0 = float(r) / float(Rows), v1 = float(r + 1) / float(Rows);
            const int16_t tex = Textures > 0 ? int16_t((r * Columns + c) % Textures) : int16_t(-1);
            face(i, i + 1, i + Columns + 2, u0, v0, u1, v0, u1, v1, tex);
            face(i, i + Columns + 2, i + Columns + 1, u0, v0, u1, v1, u0, v1, tex);
        }
    return m;
}

TFtlModel FigureModel() {
    TFtlModel m = GridModel(3, 3, 2);
    // Neighbouring selections share a vertex, 3 between head and chest and 7 between chest and
    // leggings, and the two joints below sit on just those vertices. The grid has 16 vertices, so
    // every index used here exists.
    m.Selections = {{"HEAD", {0, 1, 2, 3}}, {"CHEST", {3, 4, 5, 6, 7}}, {"LEGGINGS", {7, 8, 9}}};
    m.Groups = {{"HEAD", 1, {0, 1, 2}}, {"CHEST", 4, {3, 4, 5}}};
    m.Actions = {{"HEAD2CHEST", 3}, {"CHEST2LEGGINGS", 7}, {"HOOK", 0}};
    return m;
}

std::string BuildBmp24(int Width, int Height, const std::function<uint32_t(int, int)>& Pixel) {
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, a
    // width of 4 needs 12 and takes 12.
    const uint32_t stride = uint32_t(Width * 3 + 3) & ~3u;
    const uint32_t image = stride * uint32_t(Height);
    std::string s = "BM";
    Put32(s, 54 + image);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    PutI32(s, Width);
    PutI32(s, Height);
    Put16(s, 1);
    Put16(s, 24);
    Put32(s, 0);
    Put32(s, image);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    // A positive height means the bottom row is stored first, so Pixel is called with the largest
    // y first. Each pixel is written blue, green, red, the low byte of 0xRRGGBB first.
    for (int y = Height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < Width; ++x) {
            uint32_t c = Pixel(x, y);
            row += char(c & 0xFF);
            row += char((c >> 8) & 0xFF);
            row += char((c >> 16) & 0xFF);
        }
        row.resize(stride, '\0');
        s += row;
    }
    return s;
}

namespace {

const char* const TexDir = "GRAPH\\OBJ3D\\TEXTURES\\";

// A box of 8 corners and 12 faces on one texture, normals pointing out of its centre.
void addBox(TFtlModel& m, float cx, float cy, float cz, float hx, float hy, float hz,
            int16_t texture, float transparency = 0, bool sidesOnly = false) {
    // Taken before the corners are pushed, so the faces refer to this box's own vertices when the
    // model already holds others.
    const uint16_t base = uint16_t(m.Vertices.size());
    // The bits of i choose the sides: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5 lies at +x, -y,
    // +z.
    for (int i = 0; i < 8; ++i) {
        TFtlVertex v;
        const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f,
                    sz = (i & 4) ? 1.0f : -1.0f;
        v.X = cx + sx * hx, v.Y = cy + sy * hy, v.Z = cz + sz * hz;
        const float l = std::sqrt(3.0f);
        v.NX = sx / l, v.NY = sy / l, v.NZ = sz / l;
        m.Vertices.push_back(v);
    }
    // Each side as two triangles over corners a b c d (in order round the side).
    const int sides[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                             {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
    for (int s = 0; s < 6; ++s) {
        // The last two entries of the table are the sides at -y and +y; leaving them out makes an
        // open tube of 8 faces. Reordering the table would drop other sides.
        if (sidesOnly && s >= 4) break;
        const int* q = sides[s];
        TFtlFace f1, f2;
        f1.Vertex[0] = uint16_t(base + q[0]), f1.Vertex[1] = uint16_t(base + q[1]),
        f1.Vertex[2] = uint16_t(base + q[2]);
        f1.U[0] = 0, f1.V[0] = 0, f1.U[1] = 1, f1.V[1] = 0, f1.U[2] = 1, f1.V[2] = 1;
        f2.Vertex[0] = uint16_t(base + q[0]), f2.Vertex[1] = uint16_t(base + q[2]),
        f2.Vertex[2] = uint16_t(base + q[3]);
        f2.U[0] = 0, f2.V[0] = 0, f2.U[1] = 1, f2.V[1] = 1, f2.U[2] = 0, f2.V[2] = 1;
        f1.Texture = f2.Texture = texture;
        f1.Transparency = f2.Transparency = transparency;
        m.Faces.push_back(f1);
        m.Faces.push_back(f2);
    }
}

std::vector<int32_t> range(int32_t from, int32_t count) {
    std::vector<int32_t> r;
    for (int32_t i = 0; i < count; ++i) r.push_back(from + i);
    return r;
}

} // namespace

std::string SampleFigureNod() {
    // The head nods forward and back about the x axis while the chest bobs; a short tone
    // sounds when the head is down.
    const float half = 0.17364818f; // sin 10 degrees: a 20-degree nod
    // Groups 0 and 1 are the chest and the head, in the order of the figure's groups in
    // SampleModels; GroupCount and the size of each key frame's Groups must agree.
    TTeaFixture tea;
    tea.FrameCount = 48;
    tea.GroupCount = 2;
    TTeaFixtureKeyFrame rest;
    rest.Frame = 0;
    rest.Groups.resize(2);
    TTeaFixtureKeyFrame down = rest;
    down.Frame = 24;
    down.HasMove = true;
    down.Move[1] = 4;
    down.Groups[0].Translate[1] = 2;
    // A rotation quaternion with the scalar first holds the cosine and sine of half the angle: cos
    // 10 and sin 10 degrees about x make 20 degrees.
    down.Groups[1].Rotation[0] = 0.98480775f;
    down.Groups[1].Rotation[1] = half;
    down.HasSample = true;
    down.Sample = BuildWav(ToneSamples(440, 120));
    TTeaFixtureKeyFrame back = rest;
    // Frames count from 0, so 47 is the last of 48; being a copy of rest, it brings the figure
    // back to its starting pose.
    back.Frame = 47;
    tea.KeyFrames = {rest, down, back};
    return BuildTea(tea);
}

std::vector<TSampleFile> SampleModels() {
    std::vector<TSampleFile> files;
    const std::string objects = "GAME\\GRAPH\\OBJ3D\\INTERACTIVE\\ITEMS\\";

    // Crate: opaque, one texture of planks.
    TFtlModel crate;
    crate.Textures = {std::string(TexDir) + "sample_crate.bmp"};
    addBox(crate, 0, 0, 0, 64, 64, 64, 0);
    files.push_back({objects + "SAMPLE_CRATE\\SAMPLE_CRATE.FTL", BuildFtl(crate)});
    files.push_back({std::string(TexDir) + "sample_crate.bmp", BuildBmp24(64, 64, [](int x, int y) {
                         if (x < 4 || y < 4 || x >= 60 || y >= 60) return 0x5A3A1Au;
                         return ((y / 12) % 2) ? 0xA0703Cu : 0xB8844Au;
                     })});

    // Lantern: colour-keyed bars top and bottom, panes of glass at 0.5, a flame added on
    // top (1.5).
    TFtlModel lantern;
    lantern.Textures = {std::string(TexDir) + "sample_bars.bmp",
                        std::string(TexDir) + "sample_glass.bmp",
                        std::string(TexDir) + "sample_flame.bmp"};
    addBox(lantern, 0, -60, 0, 40, 8, 40, 0);
    addBox(lantern, 0, 60, 0, 40, 8, 40, 0);
    // The panes reach from y = -52 to 52, exactly between the two bars (-68 to -52 and 52 to 68),
    // so they need no top or bottom of their own.
    addBox(lantern, 0, 0, 0, 36, 52, 36, 1, 0.5f, true);
    addBox(lantern, 0, 0, 0, 12, 24, 12, 2, 1.5f, true);
    files.push_back({objects + "SAMPLE_LANTERN\\SAMPLE_LANTERN.FTL", BuildFtl(lantern)});
    files.push_back({std::string(TexDir) + "sample_bars.bmp", BuildBmp24(32, 32, [](int x, int y) {
                         return (x % 8 < 3 || y % 8 < 3) ? 0x303030u : 0x000000u;
                     })});
    files.push_back({std::string(TexDir) + "sample_glass.bmp", BuildBmp24(16, 16, [](int x, int y) {
                         return (x + y) % 5 ? 0x80B0E0u : 0xC0E0FFu;
                     })});
    files.push_back({std::string(TexDir) + "sample_flame.bmp", BuildBmp24(16, 16, [](int x, int y) {
                         // Distance from the point (8, 10) with x counted twice, which makes the
                         // flame taller than it is wide; from 12 on the pixel is black.
                         const int d = std::abs(x - 8) * 2 + std::abs(y - 10);
                         return d < 6 ? 0xFFE060u : d < 12 ? 0xC05010u : 0x000000u;
                     })});

    // Figure: chest and head as groups and selections, action points where they meet and
    // where a hand would hold something.
    TFtlModel figure;
    figure.Textures = {std::string(TexDir) + "sample_cloth.bmp",
                       std::string(TexDir) + "sample_skin.bmp"};
    addBox(figure, 0, 0, 0, 40, 64, 20, 0);   // chest: vertices 0..7 (y down: 0..3 top)
    // The head spans y = -112 to -64 and so stands on the chest's top at -64. It must be added
    // second, because the groups, actions and selections below count on the chest having vertices
    // 0 to 7.
    addBox(figure, 0, -88, 0, 20, 24, 20, 1); // head: vertices 8..15
    figure.Groups = {{"chest", 2, range(0, 8)}, {"head", 9, range(8, 8)}};
    figure.Actions = {{"head2chest", 1}, {"primary_attach", 5}, {"left_attach", 4}};
    figure.Selections = {{"chest", range(0, 8)}, {"head", range(8, 8)}};
    files.push_back({objects + "SAMPLE_FIGURE\\SAMPLE_FIGURE.FTL", BuildFtl(figure)});
    files.push_back({"GRAPH\\obj3d\\anims\\NPC\\sample_figure_nod.tea", SampleFigureNod()});
    files.push_back({std::string(TexDir) + "sample_cloth.bmp", BuildBmp24(32, 32, [](int x, int y) {
                         return ((x / 4 + y / 4) % 2) ? 0x406090u : 0x304870u;
                     })});
    files.push_back({std::string(TexDir) + "sample_skin.bmp", BuildBmp24(16, 16, [](int x, int y) {
                         return (y == 6 && (x == 5 || x == 10)) ? 0x202020u : 0xE0B090u;
                     })});
    return files;
}

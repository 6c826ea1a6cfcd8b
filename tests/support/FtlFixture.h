#pragma once
// Writes FTL models for tests and sample data: vertices, faces, texture names, groups, action
// points and selections in, the bytes of the entry out. Also small 24-bit BMP pictures and
// the sample models of the sample game folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TFtlVertex {
    float X = 0, Y = 0, Z = 0;    // file units (128 to a world unit)
    float NX = 0, NY = 0, NZ = 0; // normal
};

struct TFtlFace {
    uint16_t Vertex[3] = {0, 0, 0};
    int16_t Texture = -1;
    float U[3] = {0, 0, 0};
    float V[3] = {0, 0, 0};
    float Transparency = 0;
};

struct TFtlGroup {
    std::string Name;
    int32_t Origin = 0;
    std::vector<int32_t> Indices;
};

struct TFtlAction {
    std::string Name;
    int32_t Vertex = 0;
};

struct TFtlSelection {
    std::string Name;
    std::vector<int32_t> Indices;
};

struct TFtlModel {
    std::vector<TFtlVertex> Vertices;
    std::vector<TFtlFace> Faces;
    std::vector<std::string> Textures;
    std::vector<TFtlGroup> Groups;
    std::vector<TFtlAction> Actions;
    std::vector<TFtlSelection> Selections;
    std::string Identity = "FTL"; // the first bytes (up to 4)
    float Version = 0.83257f;
    bool No3DData = false; // first section offset -1, nothing after the offsets
};

// Layout of what BuildFtl writes.
inline constexpr size_t FtlFixedSize = 544; // identity, version, 512 bytes, six offsets
inline constexpr size_t FtlOffsetsAt = 520; // the six section offsets
inline constexpr size_t FtlHeaderAt = 544;  // the 3D header (counts at +0..+20)
inline constexpr size_t FtlHeaderSize = 284;
inline constexpr size_t FtlVertexSize = 56, FtlFaceSize = 116, FtlTextureSize = 256,
                        FtlGroupSize = 272, FtlActionSize = 268, FtlSelectionSize = 72;

std::string BuildFtl(const TFtlModel& Model);
// Overwrites four bytes at Offset with a little-endian value.
void PatchInt32(std::string& Bytes, size_t Offset, int32_t Value);

// A grid of Columns x Rows quads (two triangles each) in the x/y plane, textured over
// Textures names in turn; every Transparent-th face (0: none) gets transparency 0.5.
TFtlModel GridModel(int Columns, int Rows, int Textures = 1, int Transparent = 0);

// A small figure on a 3 x 3 grid: the body parts HEAD, CHEST and LEGGINGS as selections,
// groups for the head and the chest, and the joints HEAD2CHEST, CHEST2LEGGINGS and a HOOK.
TFtlModel FigureModel();

// A 24-bit BMP, bottom-up rows as the format stores them; Pixel gives 0xRRGGBB for x, y
// (y = 0 the top row).
std::string BuildBmp24(int Width, int Height, const std::function<uint32_t(int, int)>& Pixel);

// One file of sample data: its entry path and bytes.
struct TSampleFile {
    std::string Path;
    std::string Bytes;
};
// The figure's sample animation (GRAPH\obj3d\anims\NPC\sample_figure_nod.tea): 48 frames,
// key frames at 0, 24 (head turned 20 degrees about x, chest and root moved, a tone) and 47.
std::string SampleFigureNod();
// Three sample models and their textures: an opaque textured crate, a lantern with
// transparent panes and colour-keyed bars, and a figure with groups, action points and
// selections, with the figure's animation.
std::vector<TSampleFile> SampleModels();

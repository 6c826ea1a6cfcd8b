// The picture loaders of tree nodes: read the entry, decompressed, then decode it.
#include "archive/u_PakPicture.h"

#include "archive/u_PakRead.h"

std::unique_ptr<TBitmap> LoadJpegNode(TTreeNode* Node) {
    TMemoryStream data;
    LoadNodeData(data, Node);
    return DecodeJpeg(data);
}

std::unique_ptr<TBitmap> LoadBmpNode(TTreeNode* Node) {
    TMemoryStream data;
    LoadNodeData(data, Node);
    return DecodeBmp(data);
}

std::unique_ptr<TBitmap> LoadTgaNode(TTreeNode* Node) {
    TMemoryStream data;
    LoadNodeData(data, Node);
    return DecodeTga(data);
}

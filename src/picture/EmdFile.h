#pragma once

#include "picture/PictureFile.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace picture {

// EMD files are HDF5 files, read through the HDF5 library. Two layouts are known:
// - Velox (Thermo Fisher): each picture is a group /Data/Image/<id> holding Data (height x width
//   x frames as stored) and Metadata (JSON text in bytes, one column a frame);
// - the open EMD layout: any group with the attribute emd_group_type = 1 holds data (rows x
//   columns, then planes) and the vectors dim1, dim2... that calibrate its axes, each with a
//   units attribute.

// True when `head` starts with the HDF5 signature.
bool isHdf5Head(const QByteArray& head);
// True when the HDF5 signature is at the start of the file, or at 512, 1024, 2048... bytes where
// a user block comes first.
bool hasHdf5Signature(QIODevice& device);

// Shows plane `plane` of the first picture of the EMD file at `path`: Velox pictures in the order
// of their group names, otherwise the first emd_group_type = 1 group (in name order, depth
// first) whose data has two or three dimensions. Only that plane is read, after its size has
// been checked against the picture limits, the data the file holds and the memory free.
// `pictures` says how many pictures a Velox file holds and `shownName` which one is shown.
// HDF5 files in neither layout, and broken ones, are refused; HDF5 prints nothing.
LoadedPicture loadEmdPicture(const QString& path, int plane = 0);

// Bounds on what is read besides the picture.
inline constexpr qint64 kMaxEmdMetadataBytes = 4 << 20; // a Velox Metadata column
inline constexpr int kMaxEmdObjects = 10000;            // groups and datasets walked
// HDF5 reads (and inflates) whole chunks: a chunk may be as large as the plane read from it, or
// this, whichever is larger. Writers chunk by frame or in small tiles.
inline constexpr qint64 kMaxEmdChunkBytes = 16 << 20;

} // namespace picture

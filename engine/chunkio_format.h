// chunkio_format.h: the fixed header of precompiled chunks, shared by the writer and reader.
#ifndef KUV_CHUNKIO_FORMAT_H
#define KUV_CHUNKIO_FORMAT_H

inline constexpr char KUV_CHUNK_SIGNATURE[] = "\x1bKuv";
inline constexpr int KUV_CHUNK_VERSION = 0x50;
inline constexpr double KUV_CHUNK_TESTNUMBER = 31415926.535897933;
// Sizes of int, size, instruction, the opcode and A, B, C fields, and of a number.
inline constexpr unsigned char KUV_CHUNK_SIZES[8] = {4, 4, 4, 6, 8, 9, 9, 8};
// Deepest nesting of prototypes the reader accepts.
inline constexpr int KUV_CHUNK_MAXDEPTH = 200;

#endif

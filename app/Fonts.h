// The fonts the form names, with the nearest Chinese fonts of a Linux desktop after them, so that
// Chinese text never shows empty boxes where the Windows fonts are missing.
#pragma once

#include <QFont>
#include <QStringList>

namespace app {

// "宋体" (a Song face) first, then Song/Ming faces, then any CJK sans face.
QStringList SongTiFamilies();
// "微软雅黑" (a sans face) first, then CJK sans faces.
QStringList YaHeiFamilies();
// CJK faces to append to the user's default font, for controls that use the default font.
QStringList ChineseFallbackFamilies();

// A font of `families` at `pixelSize` pixels, normal weight.
QFont FormFont(const QStringList& families, int pixelSize);

} // namespace app

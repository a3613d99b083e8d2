/*
 * Builds ordered font-family lists in which the form's Windows faces come first and Linux CJK
 * faces follow, and turns such a list into a fixed-pixel font. The Song and YaHei lists both end
 * with the same shared fallback list, so a desktop lacking every named face still lands on one of
 * the same CJK faces.
 */
#include "app/Fonts.h"

namespace app {

QStringList ChineseFallbackFamilies() {
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("Droid Sans Fallback")};
}

QStringList SongTiFamilies() {
    return QStringList{QStringLiteral("宋体"),
                       QStringLiteral("SimSun"),
                       QStringLiteral("NSimSun"),
                       QStringLiteral("Noto Serif CJK SC"),
                       QStringLiteral("Source Han Serif SC"),
                       QStringLiteral("AR PL UMing CN"),
                       QStringLiteral("AR PL SungtiL GB")} +
           ChineseFallbackFamilies();
}

QStringList YaHeiFamilies() {
    return QStringList{QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei")} +
           ChineseFallbackFamilies();
}

QFont FormFont(const QStringList& families, int pixelSize) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace app

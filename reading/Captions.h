// The captions of the status line 标签1 and of the speed display.
#pragma once

#include <QString>

namespace reading {

// Idle with an empty text box; also the caption the form gives 标签1.
inline const QString kEnterTextCaption = QStringLiteral("请输入需要阅读的文字");
// Idle with text in the box.
inline const QString kReadyCaption = QStringLiteral("点击 开始朗读 即可开始朗读内容");
// Reading.
inline const QString kReadingCaption = QStringLiteral("正在朗读中……");
// Reading stopped by the user.
inline const QString kStoppedCaption = QStringLiteral("朗读已终止！");
// Speaking could not start.
inline const QString kNotStartedCaption = QStringLiteral("朗读未能开始！");
// Speech broke off midway (the sound server went away or stopped answering).
inline const QString kBrokenOffCaption = QStringLiteral("朗读已中断！");
// Reading ended by itself: the whole text has been spoken.
inline const QString kFinishedCaption = QStringLiteral("朗读完毕！");
// Followed by the offset of the speed slider from its centre.
inline const QString kSpeedCaptionPrefix = QStringLiteral("朗读速度：");
// The speed slider at its centre.
inline const QString kNormalSpeedCaption = QStringLiteral("朗读速度：正常速度");

} // namespace reading

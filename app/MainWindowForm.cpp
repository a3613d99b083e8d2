// The main window's form: every component with its place, caption, colours, font and state, and
// the keyboard order.
#include "app/Fonts.h"
#include "app/MainWindow.h"
#include "app/Theme.h"
#include "files/SoundExport.h"
#include "files/TextFiles.h"
#include "reading/Speed.h"
#include "volume/SysVolume.h"

namespace app {

namespace {

// A component's state in the form: visible, disabled, tab stop.
enum State : unsigned { kHidden = 0, kVisible = 1, kDisabled = 2, kTabStop = 4 };

// The accessible name of a control whose caption is its name: blanks that only spread the
// caption out are dropped, and of a two-line caption the first line is the name.
QString NameFromCaption(const QString& caption) {
    QString name = caption.section(QStringLiteral("\r\n"), 0, 0);
    name.remove(QLatin1Char(' '));
    return name;
}

// Places a visible component and gives it the form's state flags.
void Place(QWidget* widget, const QRect& geometry, unsigned state) {
    widget->setGeometry(geometry);
    widget->setVisible((state & kVisible) != 0);
    widget->setEnabled((state & kDisabled) == 0);
    widget->setFocusPolicy((state & kTabStop) != 0 ? Qt::StrongFocus : Qt::NoFocus);
    // The first component of the form lies on top, as in the form's own drawing order.
    widget->lower();
}

// Controls that take mouse input keep their mouse moves; frames and captions let them through
// to the window, which shows the status for them.
void KeepMouseMoves(QWidget* widget) {
    widget->setAttribute(Qt::WA_NoMousePropagation);
}
void PassMouseThrough(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A file dialog component with the form's properties, which `form` gives it.
toolkit::CommonDlg* MakeFileDialog(QObject* parent, const QString& name, const QRect& geometry,
                                   void (*form)(toolkit::CommonDlg&)) {
    auto* dialog = new toolkit::CommonDlg(parent);
    dialog->setObjectName(name);
    dialog->setFormGeometry(geometry);
    form(*dialog);
    return dialog;
}

toolkit::Button* MakeButton(QWidget* parent, const QString& name, const QRect& geometry,
                            unsigned state, const QString& caption) {
    auto* button = new toolkit::Button(parent);
    button->setObjectName(name);
    button->setCaption(caption);
    button->setAccessibleName(NameFromCaption(caption));
    Place(button, geometry, state);
    KeepMouseMoves(button);
    return button;
}

toolkit::Label* MakeLabel(QWidget* parent, const QString& name, const QRect& geometry,
                          const QString& caption, unsigned textColour, Qt::Alignment alignment) {
    auto* label = new toolkit::Label(parent);
    label->setObjectName(name);
    label->setCaption(caption);
    // No fixed accessible name: screen readers then read the caption as it is now, which for the
    // status line changes all the time.
    label->setAlignment(alignment);
    label->setWordWrap(false);
    label->setAutoFillBackground(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColourFromWindowsValue(textColour));
    label->setPalette(palette);
    Place(label, geometry, kVisible);
    PassMouseThrough(label);
    return label;
}

toolkit::GroupBox* MakeGroupBox(QWidget* parent, const QString& name, const QRect& geometry,
                                const QString& caption, const QString& accessibleName) {
    auto* frame = new toolkit::GroupBox(parent);
    frame->setObjectName(name);
    frame->setCaption(caption);
    frame->setAlignment(Qt::AlignLeft);
    frame->setAccessibleName(accessibleName);
    Place(frame, geometry, kVisible);
    PassMouseThrough(frame);
    return frame;
}

toolkit::Timer* MakeTimer(QObject* parent, const QString& name) {
    auto* timer = new toolkit::Timer(parent);
    timer->setObjectName(name);
    timer->setInterval(0);
    return timer;
}

// Black text on white for the boxes the user types into or picks from.
void BlackOnWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
}

} // namespace

void MainWindow::CreateComponents() {
    系统音量1 = new volume::SysVolume(services_.mixer, this);
    系统音量1->setObjectName(QStringLiteral("系统音量1"));
    系统音量1->setFormGeometry({424, 8, 16, 24});
    停止 = MakeButton(this, QStringLiteral("停止"), {164, 398, 141, 29},
                      kVisible | kDisabled | kTabStop, QStringLiteral("停 止 朗 读"));
    朗读 = MakeButton(this, QStringLiteral("朗读"), {12, 397, 141, 29}, kVisible | kTabStop,
                      QStringLiteral("开 始 朗 读"));
    朗读->setDefault(true);
    分组框2 = MakeGroupBox(this, QStringLiteral("分组框2"), {72, 296, 296, 48}, QString(),
                           QStringLiteral("朗读速度设置"));
    导出文本 =
        MakeFileDialog(this, QStringLiteral("导出文本"), {208, 8, 32, 32}, files::FormExportDialog);
    按钮9 = MakeButton(this, QStringLiteral("按钮9"), {216, 232, 64, 25}, kVisible | kTabStop,
                       QStringLiteral("导出文本"));
    按钮8 = MakeButton(this, QStringLiteral("按钮8"), {216, 272, 64, 25}, kVisible | kTabStop,
                       QStringLiteral("主  页"));
    按钮7 = MakeButton(this, QStringLiteral("按钮7"), {216, 192, 64, 25}, kVisible | kTabStop,
                       QStringLiteral("还原内容"));
    按钮6 = MakeButton(this, QStringLiteral("按钮6"), {216, 152, 64, 25}, kVisible | kTabStop,
                       QStringLiteral("清空内容"));
    按钮5 = MakeButton(this, QStringLiteral("按钮5"), {464, 96, 64, 25}, kVisible | kTabStop,
                       QStringLiteral("关闭光驱"));
    按钮3 = MakeButton(this, QStringLiteral("按钮3"), {464, 56, 64, 25}, kVisible | kTabStop,
                       QStringLiteral("弹出光驱"));
    分组框1 = MakeGroupBox(this, QStringLiteral("分组框1"), {368, 72, 80, 128},
                           QStringLiteral("附加功能"), QStringLiteral("附加功能"));
    {
        QPalette palette = 分组框1->palette();
        palette.setColor(QPalette::WindowText, ColourFromWindowsValue(0xFF8800));
        分组框1->setPalette(palette);
    }
    按钮2 = MakeButton(this, QStringLiteral("按钮2"), {464, 2, 64, 30}, kVisible | kTabStop,
                       QStringLiteral("附加功能\r\n→→→→"));
    声音 = MakeFileDialog(this, QStringLiteral("声音"), {96, 8, 31, 28}, files::FormSoundDialog);

    速度 = new toolkit::SliderBar(this);
    速度->setObjectName(QStringLiteral("速度"));
    速度->setOrientation(Qt::Horizontal);
    速度->setRange(reading::kSpeedMinimum, reading::kSpeedMaximum);
    速度->setTickPosition(QSlider::TicksBelow);
    速度->setTickInterval(1);
    速度->setPageStep(5);
    速度->setSingleStep(1);
    速度->setPosition(reading::kSpeedCentre);
    速度->setAccessibleName(QStringLiteral("朗读速度"));
    Place(速度, {74, 319, 359, 25}, kVisible | kTabStop);
    KeepMouseMoves(速度);

    标签3 = MakeLabel(this, QStringLiteral("标签3"), {17, 322, 59, 19},
                      QStringLiteral("朗读速度："), 0x000000, Qt::AlignLeft | Qt::AlignVCenter);
    导出 = MakeButton(this, QStringLiteral("导出"), {280, 342, 111, 29}, kVisible | kTabStop,
                      QStringLiteral("导出声音文件"));
    按钮4 = MakeButton(this, QStringLiteral("按钮4"), {384, 401, 92, 29}, kVisible | kTabStop,
                       QStringLiteral("关于"));
    导入文本 =
        MakeFileDialog(this, QStringLiteral("导入文本"), {147, 2, 47, 35}, files::FormImportDialog);
    按钮1 = MakeButton(this, QStringLiteral("按钮1"), {11, 363, 142, 29}, kVisible | kTabStop,
                       QStringLiteral("导 入 外 部 文 本"));
    标签2 =
        MakeLabel(this, QStringLiteral("标签2"), {165, 370, 94, 16},
                  QStringLiteral("请选择朗读助手："), 0x5A5A5A, Qt::AlignLeft | Qt::AlignVCenter);

    助手 = new toolkit::ComboBox(this);
    助手->setObjectName(QStringLiteral("助手"));
    助手->setEditable(false);
    助手->setAccessibleName(QStringLiteral("朗读助手"));
    // Screen readers on Linux hear a combo box's current item as its name and take what it is
    // for from the label that names it as its buddy.
    标签2->setBuddy(助手);
    BlackOnWhite(助手);
    Place(助手, {261, 368, 266, 20}, kVisible | kTabStop);
    KeepMouseMoves(助手);

    时钟2 = MakeTimer(this, QStringLiteral("时钟2"));
    时钟1 = MakeTimer(this, QStringLiteral("时钟1"));

    标签1 = MakeLabel(this, QStringLiteral("标签1"), {121, 5, 253, 24},
                      QStringLiteral("请输入需要阅读的文字"), 0x0000FF, Qt::AlignCenter);
    标签1->setFont(FormFont(SongTiFamilies(), 14));
    标签1->setStatusLine(true);

    文本 = new toolkit::EditBox(this);
    文本->setObjectName(QStringLiteral("文本"));
    文本->setAccessibleName(QStringLiteral("朗读内容"));
    文本->setFont(FormFont(YaHeiFamilies(), 13));
    文本->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    文本->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    文本->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    文本->setFrameShape(QFrame::StyledPanel);
    文本->setFrameShadow(QFrame::Sunken);
    // Tab leaves the box so that keyboard users can reach every control; Enter breaks the line.
    文本->setTabChangesFocus(true);
    BlackOnWhite(文本);
    {
        // The selection is hidden while the box has no focus.
        QPalette palette = 文本->palette();
        palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
        palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
        文本->setPalette(palette);
    }
    Place(文本, {-4, 34, 534, 326}, kVisible | kTabStop);
    KeepMouseMoves(文本);
}

void MainWindow::SetTabOrder() {
    QWidget* const order[] = {停止,  朗读, 按钮9, 按钮8, 按钮7, 按钮6, 按钮5, 按钮3,
                              按钮2, 速度, 导出,  按钮4, 按钮1, 助手,  文本};
    for (std::size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
}

} // namespace app

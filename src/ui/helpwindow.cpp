// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/helpwindow.h"

#include "data/installation.h"
#include "data/notice.h"
#include "ui/windowplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace marqivo::ui {

namespace helptexts {

namespace {
// The page texts use CR LF line breaks and leading spaces for indentation. shown turns the breaks
// into LF before a label displays them.
const QString page0 = QStringLiteral(
    "\r\n    本窗口的功能主要有四个:\r\n\r\n    一.从Excel导入并处理成绩:\r\n       "
    "Excel成绩表格必须按软件同目录下的《成绩导入模板.xls》设置,导入成绩的同时会自动处理成绩("
    "计算总分与按各科排名),不需要人为参与(班级排名除外).\r\n\r\n    二.成绩的增删:\r\n       "
    "鼠标指向树型框目录点击右键弹出删除成绩和增加成绩菜单.\r\n\r\n    三.树型框目录的选择:\r\n       "
    "1.点击~年级显示~则显示当前考试全年级成绩. \r\n       2.点击班级则显示当前考试该班成绩.\r\n       "
    "3.点击学生姓名则显示该生历次考试成绩.\r\n\r\n    四.点击树型框目录查询当前项目的成绩并选取打印.");
const QString page1 = QStringLiteral(
    "\r\n    本窗口的主要功能为统计三率并排名.\r\n\r\n    "
    "点击'一键速成'即可自动完成当前考试各班各科三率.如果选择了考试名称,则统计当前考试名称的成绩;"
    "如果未选择考试名称或考试名称留空,则统计历次考试的成绩.\r\n\r\n    "
    "计算完成点击表头学科即可按该学科自动排序;显示的每个数据中'/'号前为人数,'/'号后为百分率.");
const QString page2 =
    QStringLiteral("\r\n    本窗口的主要功能为统计平均分并排名.\r\n\r\n    "
                   "点击'一键速成'即可自动完成当前考试各班各科均分并自动排名.如果选择了考试名称,"
                   "则统计当前考试名称的成绩;如果未选择考试名称或考试名称留空,则统计历次考试的成绩.");
const QString page3 = QStringLiteral("第一步：先选择考试名称 第二步：选择需要比较的科目");
const QString page4 = QStringLiteral("第一步：先选择考试科目 第二步：选择需要分析的学生");
const QString page5 = QStringLiteral(
    "\r\n    一.个体分析:直接点击学生姓名即可分析任何该生历次考试各科分数段分布并生成饼形图比较分析.\r\n\r\n "
    "   "
    "二.群体分析:在选择了考试名称的基础上,点击年级或班级,"
    "可自动计算当前项目各科分数段分布并生成饼形图比较分析.");
const QString page6 = QStringLiteral(
    "\r\n    本窗口的主要功能是统计当前项目参考人数、总分、平均分、最高分、最低分等值.\r\n\r\n    "
    "第一步：先选择考试名称.如果选择了考试名称,则统计当前考试名称的成绩;如果未选择考试名称或考试名称留空,"
    "则统计历次考试成绩.\r\n\r\n    第二步：根据需要点击需要分析的操作对象,年级、班级或个人即可自动查询.");
const QString page7 = QStringLiteral(
    "\r\n    本窗口用当前考试的成绩做五种分析,在上方的\"分析内容\"中选择:\r\n\r\n    "
    "一.学科质量:各科各班的人数、平均分、标准差、中位数、最高分、最低分,超均率("
    "班级平均分高出年级平均分的百分比),难度(平均分÷满分)和区分度(高分组与低分组平均分之差÷满分,各取人数的27%)"
    ",下方为各科箱线图.\r\n\r\n    "
    "二.标准分:每个学生各科的标准分Z=(分数-年级平均分)÷年级标准差,Z合计及其年级名次;选中班级时只列出该班学生."
    "\r\n\r\n    "
    "三.进退步:与\"对比考试\"相比的分数、年级名次和班级名次的变化,正数为进步;"
    "下方散点图中对角线以上的学生为进步.选中学生时列出该生相邻两次考试的变化.\r\n\r\n    "
    "四.临界生:分数在分数线上下幅度以内的学生,分数线可直接输入,也可取第N名的分数或优秀线、及格线.\r\n\r\n    "
    "五.名次段:各班进入年级前N名的人数和占比,名次段用逗号分开,下方为各班名次段人数的堆积柱形图.\r\n\r\n    "
    "分析结果可以按列排序、导出EXCEL和打印.");
} // namespace

// Maps page numbers 0 to 7, in GradeWindow's page order, to their hint. Any other number gets an
// empty text, which HelpController::pageHelp treats as no help.
QString pageHelp(int page)
{
    switch (page) {
    case 0:
        return page0;
    case 1:
        return page1;
    case 2:
        return page2;
    case 3:
        return page3;
    case 4:
        return page4;
    case 5:
        return page5;
    case 6:
        return page6;
    case 7:
        return page7;
    default:
        return {};
    }
}

// Pages 3 and 4 (the bar chart and rank line pages) have one-line hints, which the controller
// shows in a message box instead of a HelpWindow.
bool pageHelpInBox(int page)
{
    return page == 3 || page == 4;
}

const QString deletionHelp = QStringLiteral(
    "    请先选中操作对象,点击年级或班级或个人(建议删除前一键备份数据).\r\n    一.删除当前考试成绩;\r\n     "
    "当前项目选中为年级时,则删除当前考试名称的所有成绩(推荐);当前项目选中为班级或个人时,"
    "会导致这次考试的班级或学生与其他几次考试的班级或学生不同(不推荐),"
    "这时请到设置窗口把每次考试班级相同这个选项的勾去掉.\r\n    二.删除历次考试成绩;\r\n     "
    "当前项目的所有考试次数的成绩将被删除,当前项目选中为年级时将清空所有成绩.\r\n\r\n    添加成绩的操作;\r\n "
    "   一.添加内容较多的时候,请在Excel表格中添加并重新导入,软件会自动过滤重复的数据.\r\n    "
    "二.添加内容较少的时候,请在表格中右键——插入一行,输入完毕一定注意点击保存修改按钮即可.");

// AboutWindow::summaryText appends the contact sentence after a CR LF.
const QString aboutSummary = QStringLiteral(
    "    主要功能简介:\r\n    1.数据处理:一键导入成绩,同时自动合成总分并按各学科排名.\r\n    "
    "2.数据分析:一键计算三率一平并排名,一键计算各分数段分布.\r\n    "
    "3.树型结构快速查询班级或个人数据信息,支持跨班级学生比较.\r\n    "
    "4.数据图表:班级科目柱形图,学生升降折线图,多数段分布饼图.\r\n    "
    "5.考试学科,班级名称,数量均不受限制,总分科目自主设置.\r\n    6.大多数功能一键速成.   \r\n    "
    "适用于各类中小学教务处、年级组、班主任统计分析学校、年级、班级成绩之用,更多功能和说明请阅读软件使用帮助."
    "\r\n    我们开发软件的宗旨是: 复杂的计算简单化,枯燥的数据直观化,机械的软件人性化.");

} // namespace helptexts

namespace {

// The texts keep the CR LF line breaks they are given with; a label breaks lines at LF.
QString shown(const QString &text)
{
    // Works on a copy, because replace changes the string it is called on. For example, "a\r\nb"
    // becomes "a\nb".
    QString out = text;
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

const QString contactSentence =
    QStringLiteral("    欢迎您对本软件提出宝贵的意见和建议,请在软件官方网站留言,或发送电子邮件至 "
                   "dev@zemviamarqivo.example 与我们联系.");

} // namespace

// Qt::Window makes the help a separate top-level window owned by the main window rather than a
// widget inside it, and it deletes itself when closed.
HelpWindow::HelpWindow(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(helptexts::caption);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("标签1"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label sits 2 pixels in from the edges at a width of 376, the same width setText lays the
    // text out against.
    m_label->setGeometry(2, 2, 376, 217);
    resize(380, 250);
    closeOnEscape(this);
}

void HelpWindow::setText(const QString &text)
{
    m_text = text;
    m_label->setText(shown(text));
    // The window keeps its small size unless a text needs more room: no hint is cut off.
    const int needed = m_label->heightForWidth(376);
    const int height = std::max(217, needed);
    m_label->setGeometry(2, 2, 376, height);
    resize(380, std::max(250, height + 33));
}

// The layout gives the summary the spare space (stretch 1) below the enlarged bold title.
AboutWindow::AboutWindow(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(helptexts::aboutCaption);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(helptexts::aboutCaption, this);
    m_title->setObjectName(QStringLiteral("标签1"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont big = m_title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_title->setFont(big);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("标签2"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The summary can be selected and copied with the mouse but not edited.
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_title);
    layout->addWidget(m_summary, 1);

    // Set when the window is created, over the form's initial text.
    m_title->setText(texts::caption);
    m_summary->setText(shown(summaryText()));
    // The minimum width fixes how the summary wraps, so sizeHint's height below fits the text. The
    // window is never less than 250 high.
    m_summary->setMinimumWidth(360);
    resize(380, std::max(250, sizeHint().height()));
}

QString AboutWindow::summaryText()
{
    return helptexts::aboutSummary + QStringLiteral("\r\n") + contactSentence;
}

ManualWindow::ManualWindow(QWidget *owner, const QString &indexFile) : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ZemviaMarqivo") + helptexts::caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    // Relative links and images resolve against the index file's folder, and external links open
    // outside the program.
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({QFileInfo(indexFile).absolutePath()});
    m_browser->setSource(QUrl::fromLocalFile(indexFile));
    layout->addWidget(m_browser);
    resize(900, 680);
    closeOnEscape(this);
}

// Looks for help/index.html in three places in order: the session's program directory, then beside
// the executable, then the installed data directory when one is found. The first path that is a
// regular file is returned as an absolute path. Otherwise the result is an empty string, which
// HelpController::manual reports in a message.
QString manualIndexFile(const QString &programDirectory)
{
    const QString installed = installedDataDirectory(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        QDir(programDirectory).filePath(QStringLiteral("help/index.html")),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/index.html")),
        installed.isEmpty() ? QString() : QDir(installed).filePath(QStringLiteral("help/index.html")),
    };
    // An empty candidate (no installed directory found) is skipped.
    for (const QString &file : candidates)
        if (!file.isEmpty() && QFileInfo(file).isFile()) return QFileInfo(file).absoluteFilePath();
    return {};
}

} // namespace marqivo::ui

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commandtable.h"

#include <algorithm>

namespace marqivo::cli {

namespace {

// Takes a copy and marks it required, so the shared constant stays optional wherever it is used as
// is.
OptionRow required(OptionRow o)
{
    o.required = true;
    return o;
}

// Every option built here starts as not required; required() is applied per command where needed.
OptionRow option(const QString &name, const QString &value, const QString &help)
{
    return {name, value, help, false};
}

OptionRow flag(const QString &name, const QString &help)
{
    // A flag is an option row whose value text is empty; it is not required either.
    return {name, QString(), help, false};
}

// This and the rows below are namespace-scope constants that buildTable reads; the table itself is
// only built on the first call of commandTable.
const OptionRow db = option(QStringLiteral("db"), QStringLiteral("D"),
                            QStringLiteral("年级数据库:程序目录中的文件名(例如 一年级.mdb),"
                                           "有 --server 时为服务器上的年级名称(例如 一年级)"));
const OptionRow exam = option(QStringLiteral("exam"), QStringLiteral("E"),
                              QStringLiteral("考试名称,如同考试选择框中的选择;不给表示没有选择考试"));
const OptionRow classNode = option(QStringLiteral("class"), QStringLiteral("C"),
                                   QStringLiteral("班级,如同在树型框中选中这个班;不给表示“年级显示”"));
const OptionRow student = option(QStringLiteral("student"), QStringLiteral("S"),
                                 QStringLiteral("学生姓名,与 --class 一起:树型框中这个班的这名学生"));
// The tree's node where a view of "学情分析" covers the whole grade whatever is selected: taken
// as the window takes it.
const OptionRow treeClass = option(QStringLiteral("class"), QStringLiteral("C"),
                                   QStringLiteral("树型框中选中的班级;这个视图总是统计全年级,不因此改变"));
const OptionRow treeStudent =
    option(QStringLiteral("student"), QStringLiteral("S"),
           QStringLiteral("与 --class 一起:树型框中选中的学生;这个视图不按学生区分"));
const OptionRow subject = option(QStringLiteral("subject"), QStringLiteral("S"),
                                 QStringLiteral("学科;不给时学科质量为每个学科,其他为总分"));
const OptionRow fromExam =
    option(QStringLiteral("from"), QStringLiteral("E1"), QStringLiteral("进退步:较早的一次考试"));
const OptionRow toExam =
    option(QStringLiteral("to"), QStringLiteral("E2"), QStringLiteral("进退步:与 --from 比较的一次考试"));
const OptionRow line =
    option(QStringLiteral("line"), QStringLiteral("L"), QStringLiteral("临界生:分数线(数字)"));
const OptionRow top = option(QStringLiteral("top"), QStringLiteral("N"),
                             QStringLiteral("临界生:以年级第N名的分数为分数线(正整数),代替 --line"));
const OptionRow margin = option(QStringLiteral("margin"), QStringLiteral("M"),
                                QStringLiteral("临界生:临界幅度,分数在分数线上下M分以内的学生为临界生"));
// This option row is named "bands" like the bands command, but it is used only by rank-bands and
// tableOptions.
const OptionRow bands =
    option(QStringLiteral("bands"), QStringLiteral("N1,N2,…"),
           QStringLiteral("名次段:用逗号分开的名次,例如 10,50,100,200;不给时为 10,50,100,200,500"));
// Also serves as the value text of --table; the same names appear in the usage strings of export
// and print.
const QString tableNames = QStringLiteral(
    "scores|three-rate|averages|bands|extremes|quality|zscores|progress|borderline|rank-bands");
const OptionRow table =
    option(QStringLiteral("table"), tableNames,
           QStringLiteral("哪一张表:scores 为成绩表,其他与同名命令的表相同;其余选项与那个命令相同"));

// The same where the command needs them.
const OptionRow examNeeded = {QStringLiteral("exam"), QStringLiteral("E"), QStringLiteral("考试名称"), true};
const OptionRow classNeeded = {QStringLiteral("class"), QStringLiteral("C"), QStringLiteral("班级名称"),
                               true};

// The exam, class and student trio in that order; commands append it after their --db row.
QList<OptionRow> selection()
{
    return {exam, classNode, student};
}

// The options of every view of "学情分析", as export and print take them for any of them.
QList<OptionRow> tableOptions()
{
    return {required(table), exam, classNode, student, subject, fromExam, toExam, line, top, margin, bands};
}

QList<CommandRow> buildTable()
{
    // --db is required for every command that lists it; check-update and migrate do not list it.
    const OptionRow needDb = required(db);
    QList<CommandRow> t;
    t.append({QStringLiteral("databases"),
              QStringLiteral("列出程序目录中的年级数据库(与登录窗口相同,按名称排序),"
                             "其后是 Lssj.ini 中设置的数据库服务器上的年级,标有“ (服务器)”"),
              {},
              {},
              0,
              false,
              QStringLiteral("databases")});
    // The one positional, NAME, is the grade database name to create.
    t.append({QStringLiteral("new-database"),
              QStringLiteral("用内置模板新建年级数据库 NAME.mdb(新建数据库);文件已经存在时拒绝"),
              {},
              {QStringLiteral("NAME")},
              1,
              false,
              QStringLiteral("new-database 二年级")});
    t.append({QStringLiteral("login"),
              QStringLiteral("检查账号和密码:登录会成功时退出码为0,否则为1"),
              {needDb},
              {},
              0,
              true,
              QStringLiteral("login --db 一年级.mdb --user admin --password-file 密码.txt")});
    // Besides --db its only own option is the new-password file; the action, name and password
    // come as positional arguments.
    t.append({QStringLiteral("accounts"),
              QStringLiteral("账号管理(系统设置窗口的账号一组):list 列出账号名称,add 添加,passwd 改密码,"
                             "delete 删除"),
              {needDb, option(QStringLiteral("new-password-file"), QStringLiteral("FILE"),
                              QStringLiteral("add 和 passwd:从文件的第一行读新密码;FILE 为 - 时读标准输入"))},
              {QStringLiteral("list|add|passwd|delete"), QStringLiteral("NAME"), QStringLiteral("PASSWORD")},
              1,
              true,
              QStringLiteral("accounts --db 一年级.mdb add 张老师 --new-password-file 新密码.txt --user "
                             "admin --password-file -")});
    // These options are the ones importWorkbook and answerFullMarks read: sheet, full-marks,
    // main-subjects, exam, class and dry-run.
    t.append(
        {QStringLiteral("import"),
         QStringLiteral("导入成绩:读取工作簿(.xlsx、.xls、.ods 或 .csv),计算总分和名次并保存"),
         {needDb,
          option(QStringLiteral("sheet"), QStringLiteral("N|全部"),
                 QStringLiteral("要导入的工作表的序号(从1开始),或“全部”导入每张工作表;"
                                "工作簿有多张工作表时必须给出")),
          option(QStringLiteral("full-marks"), QStringLiteral("V1,V2,…"),
                 QStringLiteral("本次导入每个学科的满分,按学科的顺序用逗号分开;不给时用保存的满分")),
          option(QStringLiteral("main-subjects"), QStringLiteral("K1,K2,…"),
                 QStringLiteral("主科在学科中的位置(从1开始),用逗号分开;不给时用保存的选择")),
          option(QStringLiteral("exam"), QStringLiteral("NAME"),
                 QStringLiteral("考试名称,给没有“成绩名称”列的表格用(表格有这一列时不能给)")),
          option(QStringLiteral("class"), QStringLiteral("NAME"),
                 QStringLiteral("班级,给没有“班级”列的表格用(表格有这一列时不能给)")),
          flag(QStringLiteral("dry-run"),
               QStringLiteral("只在标准错误上打印导入预览(表头、各列的用途、没有导入的行、不是数字的单元格、"
                              "考试和班级、前几行),什么也不保存"))},
         {QStringLiteral("WORKBOOK")},
         1,
         true,
         QStringLiteral("import 期中成绩.xlsx --db 一年级.mdb --sheet 全部 --user admin --password-file -")});
    // --set and --main are the options fullMarks reads; --main without --set is rejected there.
    t.append(
        {QStringLiteral("full-marks"),
         QStringLiteral("不给 --set:列出年级的满分(每行 key=value);给 --set:如系统设置窗口的“修改”保存满分"),
         {needDb,
          option(QStringLiteral("set"), QStringLiteral("V1,V2,…"),
                 QStringLiteral("每个学科的满分,按学科的顺序用逗号分开")),
          option(QStringLiteral("main"), QStringLiteral("K1,K2,…"),
                 QStringLiteral("与 --set 一起:主科在学科中的位置(从1开始),用逗号分开;不给时用保存的选择"))},
         {},
         0,
         true,
         QStringLiteral("full-marks --db 一年级.mdb --set 150,150,150 --main 1,2,3 --user admin "
                        "--password-file -")});
    // Also the command whose options foreignOption takes for the scores table of export and print.
    t.append({QStringLiteral("show"),
              QStringLiteral("成绩表:不给选择时为全部成绩,否则为这个选择的成绩"),
              QList<OptionRow>{needDb} + selection(),
              {},
              0,
              false,
              QStringLiteral("show --db 一年级.mdb --exam 期中 --class 1班")});
    // Every option of edit is required: exam, class, student and the subject values.
    t.append(
        {QStringLiteral("edit"),
         QStringLiteral(
             "修改一名学生一次考试的成绩并保存(如同在成绩表中修改后保存):重新计算这一行的总分和主总、"
             "这次考试的年级名次;这个班已有班名时提示需要重新班级排名.在标准输出上输出修改后的这一行"),
         {needDb, examNeeded, classNeeded,
          required(option(QStringLiteral("student"), QStringLiteral("S"), QStringLiteral("学生姓名"))),
          required(option(QStringLiteral("set"), QStringLiteral("SUBJECT=VALUE[,…]"),
                          QStringLiteral("要修改的学科和成绩,用逗号分开;成绩为数字、缺考标记(缺考、作弊等)"
                                         "或空白(没有成绩),例如 语文=95,数学=缺考,英语=")))},
         {},
         0,
         true,
         QStringLiteral("edit --db 一年级.mdb --exam 期中 --class 1班 --student 张三 --set 语文=95,数学=缺考 "
                        "--user admin --password-file -")});
    t.append(
        {QStringLiteral("class-rank"),
         QStringLiteral("选中这个班,按 HEADER 一列排序,执行“班级排名”并保存"),
         {needDb, examNeeded, classNeeded,
          required(option(QStringLiteral("by"), QStringLiteral("HEADER"),
                          QStringLiteral("按这一列排序(列标题,例如 总分)"))),
          flag(QStringLiteral("ascending"), QStringLiteral("从小到大排序;不给时从大到小"))},
         {},
         0,
         true,
         QStringLiteral(
             "class-rank --db 一年级.mdb --exam 期中 --class 1班 --by 总分 --user admin --password-file -")});
    // The selection options plus --all-exams, which widens the deletion to every exam.
    t.append(
        {QStringLiteral("delete"),
         QStringLiteral("删除这个选择的当前考试成绩(“删除当前考试成绩”),有 --all-exams 时删除历次考试成绩"),
         QList<OptionRow>{needDb} + selection() +
             QList<OptionRow>{
                 flag(QStringLiteral("all-exams"), QStringLiteral("删除历次考试的成绩(“删除历次考试成绩”)"))},
         {},
         0,
         true,
         QStringLiteral("delete --db 一年级.mdb --exam 期中 --class 1班 --user admin --password-file -")});
    t.append({QStringLiteral("clear"),
              QStringLiteral("清空年级的全部成绩(“清空成绩”),不再确认"),
              {needDb},
              {},
              0,
              true,
              QStringLiteral("clear --db 一年级.mdb --user admin --password-file -")});
    t.append({QStringLiteral("backup"),
              QStringLiteral("数据备份:在备份文件夹中写一份备份,在标准输出上输出它的文件名"),
              {needDb},
              {},
              0,
              false,
              QStringLiteral("backup --db 一年级.mdb")});
    t.append({QStringLiteral("restore"),
              QStringLiteral("恢复备份:先备份当前的年级,再用备份文件代替它"),
              {needDb, required(option(QStringLiteral("from"), QStringLiteral("FILE"),
                                       QStringLiteral("备份文件;只写文件名时在备份文件夹中找")))},
              {},
              0,
              true,
              QStringLiteral(
                  "restore --db 一年级.mdb --from 一年级_20261201.mdb --user admin --password-file -")});
    // Three-rate and averages take only an exam, while bands and extremes below also take the
    // class and student selection.
    t.append({QStringLiteral("three-rate"),
              QStringLiteral("“一键三率”之后的三率表"),
              {needDb, exam},
              {},
              0,
              false,
              QStringLiteral("three-rate --db 一年级.mdb --exam 期中")});
    t.append({QStringLiteral("averages"),
              QStringLiteral("“一键均分”之后的均分表"),
              {needDb, exam},
              {},
              0,
              false,
              QStringLiteral("averages --db 一年级.mdb --exam 期中")});
    t.append({QStringLiteral("bands"),
              QStringLiteral("分数段页对这个选择刷新之后的分数段表"),
              QList<OptionRow>{needDb} + selection(),
              {},
              0,
              false,
              QStringLiteral("bands --db 一年级.mdb --exam 期中 --class 1班")});
    t.append({QStringLiteral("extremes"),
              QStringLiteral("极值页对这个选择刷新之后的极值表"),
              QList<OptionRow>{needDb} + selection(),
              {},
              0,
              false,
              QStringLiteral("extremes --db 一年级.mdb --exam 期中")});
    // Uses the tree variants of class and student, whose help says the view is not narrowed by
    // them.
    t.append({QStringLiteral("quality"),
              QStringLiteral("学情分析的“学科质量”"),
              {needDb, exam, subject, treeClass, treeStudent},
              {},
              0,
              false,
              QStringLiteral("quality --db 一年级.mdb --exam 期中 --subject 语文")});
    // Takes the plain class option but the tree student option.
    t.append({QStringLiteral("zscores"),
              QStringLiteral("学情分析的“标准分”"),
              {needDb, exam, classNode, treeStudent},
              {},
              0,
              false,
              QStringLiteral("zscores --db 一年级.mdb --exam 期中 --class 1班")});
    // --from and --to name two exams here; migrate reuses the same option names for files and
    // server grades.
    t.append({QStringLiteral("progress"),
              QStringLiteral("学情分析的“进退步”:两次考试之间,或(--class 与 --student)一名学生的历次考试"),
              {needDb, fromExam, toExam, classNode, student, subject},
              {},
              0,
              false,
              QStringLiteral("progress --db 一年级.mdb --from 期中 --to 期末 --class 1班")});
    // --line and --top are both listed; their help says --top replaces --line.
    t.append({QStringLiteral("borderline"),
              QStringLiteral("学情分析的“临界生”"),
              {needDb, exam, line, top, margin, subject, treeClass, treeStudent},
              {},
              0,
              false,
              QStringLiteral("borderline --db 一年级.mdb --exam 期中 --line 500 --margin 10")});
    t.append({QStringLiteral("rank-bands"),
              QStringLiteral("学情分析的“名次段”"),
              {needDb, exam, bands, subject, treeClass, treeStudent},
              {},
              0,
              false,
              QStringLiteral("rank-bands --db 一年级.mdb --exam 期中 --bands 10,50,100")});
    // export and print share tableOptions; only --out and --pdf differ, and exportCommand also
    // checks the .xlsx or .csv ending.
    t.append(
        {QStringLiteral("export"),
         QStringLiteral("把一张表写成文件,如“导出EXCEL”:.xlsx 为工作簿,.csv 与表格命令的输出完全相同"),
         QList<OptionRow>{needDb} + tableOptions() +
             QList<OptionRow>{required(option(QStringLiteral("out"), QStringLiteral("FILE.xlsx|FILE.csv"),
                                              QStringLiteral("写入的文件;格式由扩展名 .xlsx 或 .csv 决定"
                                                             "(不分大小写),其他扩展名是用法错误")))},
         {},
         0,
         false,
         QStringLiteral("export --db 一年级.mdb --table three-rate --exam 期中 --out 三率.xlsx")});
    t.append({QStringLiteral("print"),
              QStringLiteral("一张表的自由打印报表(按 成绩打印信息.ini 的设置),写成 PDF 文件而不是预览"),
              QList<OptionRow>{needDb} + tableOptions() +
                  QList<OptionRow>{required(option(QStringLiteral("pdf"), QStringLiteral("FILE.pdf"),
                                                   QStringLiteral("写入的PDF文件")))},
              {},
              0,
              false,
              QStringLiteral("print --db 一年级.mdb --table scores --exam 期中 --class 1班 --pdf 1班.pdf")});
    // The row asks for an account, but levelsCommand checks it only on the --set path.
    t.append(
        {QStringLiteral("levels"),
         QStringLiteral("不给 --set:显示年级的等级规则;给 --set:保存新的等级规则"),
         {needDb, option(QStringLiteral("set"), QStringLiteral("RULE"),
                         QStringLiteral("share:A=85,B=70,C=60,D 按满分的百分比,或 position:A=20,B=30,C=30,D "
                                        "按年级名次的百分比"))},
         {},
         0,
         true,
         QStringLiteral(
             "levels --db 一年级.mdb --set share:A=85,B=70,C=60,D --user admin --password-file -")});
    t.append(
        {QStringLiteral("counting"),
         QStringLiteral("不给 --set:显示年级是否把缺考按0分计入统计;给 --set:保存(默认\"否\":"
                        "只统计实考学生)"),
         {needDb, option(QStringLiteral("set"), QStringLiteral("是|否"),
                         QStringLiteral("\"是\":缺考按0分计入平均分、三率、分数段等统计;\"否\":不计入"))},
         {},
         0,
         true,
         QStringLiteral("counting --db 一年级.mdb --set 否 --user admin --password-file -")});
    // Neither --pdf nor --out is required in the table; slipsCommand demands exactly one of them.
    t.append({QStringLiteral("slips"),
              QStringLiteral("一次考试的成绩条(一个班或全年级),写成 PDF 或工作簿"),
              {needDb, examNeeded,
               option(QStringLiteral("class"), QStringLiteral("C"),
                      QStringLiteral("只要这个班的成绩条;不给时为全年级")),
               option(QStringLiteral("show"), QStringLiteral("scores,ranks,levels"),
                      QStringLiteral("成绩条上显示哪些:分数 scores、名次 ranks、等级 levels,用逗号分开;"
                                     "不给时全部显示")),
               option(QStringLiteral("per-page"), QStringLiteral("N"),
                      QStringLiteral("PDF 每页放几张成绩条(正整数);不给时放得下多少放多少")),
               option(QStringLiteral("pdf"), QStringLiteral("FILE"), QStringLiteral("写成 PDF 文件")),
               option(QStringLiteral("out"), QStringLiteral("FILE.xlsx"),
                      QStringLiteral("写成工作簿;--pdf 和 --out 要给其中一个"))},
              {},
              0,
              false,
              QStringLiteral(
                  "slips --db 一年级.mdb --exam 期中 --class 1班 --show scores,ranks --pdf 成绩条.pdf")});
    // --class and --pdf are required here, and reportCardsCommand checks both again itself.
    t.append(
        {QStringLiteral("report-cards"),
         QStringLiteral("一个班每名学生一页的成绩报告单,写成 PDF"),
         {needDb, classNeeded,
          option(QStringLiteral("student"), QStringLiteral("S"), QStringLiteral("只要这个班这名学生的一页")),
          option(QStringLiteral("exam"), QStringLiteral("E"),
                 QStringLiteral("考试名称;不给时为最近一次考试")),
          flag(QStringLiteral("levels-only"), QStringLiteral("只显示等级,不显示分数")),
          required(option(QStringLiteral("pdf"), QStringLiteral("FILE"), QStringLiteral("写入的PDF文件")))},
         {},
         0,
         false,
         QStringLiteral("report-cards --db 一年级.mdb --class 1班 --exam 期中 --pdf 报告单.pdf")});
    // Like migrate, this row has no --db; checkUpdate falls back to the configured address when
    // --url is absent.
    t.append({QStringLiteral("check-update"),
              QStringLiteral("手动检查更新,输出窗口会显示的消息"),
              {option(QStringLiteral("url"), QStringLiteral("URL"),
                      QStringLiteral("公告页的地址;不给时用 Lssj.ini 中设置的地址"))},
              {},
              0,
              false,
              QStringLiteral("check-update --url https://example.org/公告.html")});
    // --to-server is a flag, read by migrate from ctx.flags rather than ctx.options.
    t.append(
        {QStringLiteral("migrate"),
         QStringLiteral("在程序目录的文件和数据库服务器之间复制一个年级(成绩、账号、满分、主科),"
                        "复制后核对,从不覆盖已有的年级"),
         {option(QStringLiteral("from"), QStringLiteral("FILE.mdb"),
                 QStringLiteral("与 --to-server 一起:程序目录中要复制到服务器的年级数据库")),
          flag(QStringLiteral("to-server"),
               QStringLiteral("复制到 --server 的服务器上,年级名称与文件名相同")),
          option(QStringLiteral("from-server"), QStringLiteral("NAME"),
                 QStringLiteral("与 --to 一起:服务器上要复制成文件的年级")),
          option(QStringLiteral("to"), QStringLiteral("FILE.mdb"), QStringLiteral("写成的年级数据库文件"))},
         {},
         0,
         true,
         QStringLiteral("migrate --server \"host=192.168.1.10 dbname=marqivo\" --from 一年级.mdb "
                        "--to-server --user admin --password-file -")});
    return t;
}

// Levenshtein distance counting single-character insertions, deletions and substitutions over
// QChar units, keeping only two rows of length b.size()+1; "improt" against "import" gives 2, one
// substitution each for the swapped r and o.
int editDistance(const QString &a, const QString &b)
{
    // The first row is the distance from an empty prefix of a to each prefix of b, that is j.
    QList<int> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // change is the diagonal step, free when the characters match; the other two
            // candidates are a deletion from a and an insertion into a.
            const int change = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, change});
        }
        // After the swap previous holds the finished row; when a is empty the loop never runs and
        // the result is b.size().
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace

const QList<CommandRow> &commandTable()
{
    // Built once on the first call through a function-local static, so the pointers commandRow
    // returns stay valid for the rest of the program.
    static const QList<CommandRow> table = buildTable();
    return table;
}

const CommandRow *commandRow(const QString &name)
{
    // Linear search returning the first row with this name; every name in the table is unique, and
    // an unknown name gives nullptr.
    for (const CommandRow &c : commandTable())
        if (c.name == name) return &c;
    return nullptr;
}

const QList<OptionRow> &commonOptions()
{
    // --dir, --server, --help and --version, which optionsOf appends to every command.
    static const QList<OptionRow> list = {
        option(QStringLiteral("dir"), QStringLiteral("DIR"), QStringLiteral("程序目录")),
        option(QStringLiteral("server"), QStringLiteral("CONNINFO"), QStringLiteral("数据库服务器")),
        flag(QStringLiteral("help"), QStringLiteral("显示用法")),
        flag(QStringLiteral("version"), QStringLiteral("显示版本")),
    };
    return list;
}

const QList<OptionRow> &accountOptions()
{
    // Appended by optionsOf only to rows that ask for an account.
    static const QList<OptionRow> list = {
        option(QStringLiteral("user"), QStringLiteral("U"), QStringLiteral("账号")),
        option(QStringLiteral("password-file"), QStringLiteral("FILE"), QStringLiteral("密码文件")),
        option(QStringLiteral("password"), QStringLiteral("P"), QStringLiteral("密码")),
    };
    return list;
}

// The order is the command's own options, then account options, then common ones; findOption
// returns the first match, so a command's own row wins over a later one with the same name.
QList<OptionRow> optionsOf(const CommandRow &command)
{
    QList<OptionRow> list = command.options;
    if (command.account) list += accountOptions();
    return list + commonOptions();
}

// Returns a copy of the first row with this name, or nullopt when none matches.
std::optional<OptionRow> findOption(const QList<OptionRow> &options, const QString &name)
{
    for (const OptionRow &o : options)
        if (o.name == name) return o;
    return std::nullopt;
}

QStringList nearestNames(const QString &typed, const QStringList &candidates)
{
    // Near enough: a third of the word may be mistyped, at least two letters, at most three.
    const int limit = std::clamp(int(typed.size()) / 3, 2, 3);
    // Starts one above the limit so the first candidate within the limit always becomes the best.
    int best = limit + 1;
    QStringList names;
    for (const QString &c : candidates) {
        const int d = editDistance(typed, c);
        if (d > limit) continue;
        // A strictly closer candidate drops the names kept so far; equal ones are kept in
        // candidate order, so an exact match at distance 0 leaves only names identical to the
        // typed text.
        if (d < best) {
            best = d;
            names.clear();
        }
        if (d == best) names.append(c);
    }
    return names;
}

} // namespace marqivo::cli

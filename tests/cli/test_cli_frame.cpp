// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of marqivo-cli: where the password comes from and in which order, the help of every
// command, the version, the exit codes, and that standard output carries tables only.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Outcome of one CLI call: the exit code plus both output streams, each decoded as UTF-8.
struct CliRun
{
    int exit = -1;
    QString out;
    QString err;
};

// Starts the binary named by the MARQIVO_CLI build macro with args, writes input to its standard
// input and waits up to 60 seconds. setEnvironment, not the text of environmentPassword, decides
// whether MARQIVO_PASSWORD is set. That is what lets a case set the variable to an empty string,
// which is not the same as leaving it unset. The new password variable is set only when the
// optional holds a value.
CliRun run(const QStringList &args, const QByteArray &input = {}, const QString &environmentPassword = {},
           bool setEnvironment = false, const std::optional<QString> &environmentNewPassword = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both password variables are first removed from the inherited environment. Otherwise a value
    // exported in the shell running the tests would become a password source in every case.
    env.remove(u"MARQIVO_PASSWORD"_s);
    env.remove(u"MARQIVO_NEW_PASSWORD"_s);
    if (setEnvironment) env.insert(u"MARQIVO_PASSWORD"_s, environmentPassword);
    if (environmentNewPassword) env.insert(u"MARQIVO_NEW_PASSWORD"_s, *environmentNewPassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MARQIVO_CLI), args);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void. A failed start still returns a CliRun, with whatever exitCode reports.
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    // Closing the write channel gives a reader of standard input end of file. Without it, a CLI
    // told to read its password from "-" would block until the 60-second wait ran out.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Each test gets a fresh temporary folder holding a database made through the CLI itself. login()
// then builds command lines against that database for the admin account.
class CliFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The database is created under the name 一年级, and the tests address it as 一年级.mdb. They
        // also rely on it already holding an admin account whose password the cases below accept.
        const CliRun made = run({u"--dir"_s, dir.path(), u"new-database"_s, u"一年级"_s});
        ASSERT_EQ(made.exit, 0) << made.err.toStdString();
    }
    // Writes bytes to a file of that name in the temporary folder and returns its full path. The
    // QFile is closed when it goes out of scope, so the content is on disk before a child process
    // reads it.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // more carries each case's password options. An empty list therefore leaves the CLI to find
    // the password in the environment or at a terminal.
    QStringList login(const QStringList &more) const
    {
        return QStringList{u"--dir"_s,      dir.path(),  u"login"_s, u"--db"_s,
                           u"一年级.mdb"_s, u"--user"_s, u"admin"_s} +
               more;
    }

    // Deleted with everything in it when the fixture is destroyed, so no test sees another's
    // accounts or files.
    QTemporaryDir dir;
};

TEST_F(CliFrame, PasswordSourcesAndTheirOrder)
{
    // Each file isolates one rule for reading a password file. right has a second line that must
    // be ignored, and padded wraps the password in blanks and CRLF. unended has no line end, empty
    // has nothing in it, and long is a single 100000-byte line that must be refused rather than
    // read.
    const QString right = file(u"right"_s, "60917\nsecond line\n");
    const QString padded = file(u"padded"_s, "  60917 \r\n");
    const QString wrong = file(u"wrong"_s, "12345\n");
    const QString unended = file(u"unended"_s, "60917");
    const QString empty = file(u"empty"_s, "");
    const QString longLine = file(u"long"_s, QByteArray(100000, 'x'));
    const QString wrongPassword = u"您输入的口令不对,请重新输入.\n"_s;
    const QString noPassword =
        u"没有给出密码:请用 --password-file 文件或环境变量 MARQIVO_PASSWORD 提供,或在终端上运行时输入.\n"_s;

    // In this table, an empty optional in environment leaves MARQIVO_PASSWORD unset, while an
    // empty string sets it to nothing. Ordering is proved by pairing a wrong higher source with a
    // right lower one: a wrong file beside a right environment must fail. A missing file also
    // fails despite a right environment, so an unreadable file never falls back to the next
    // source.
    const struct
    {
        const char *what;
        QStringList args;
        QByteArray input;
        std::optional<QString> environment;
        int exit;
        QString err;
    } cases[] = {
        {"file, first line only", {u"--password-file"_s, right}, {}, {}, 0, {}},
        {"file, blanks and CRLF around", {u"--password-file"_s, padded}, {}, {}, 0, {}},
        {"file without a line end", {u"--password-file"_s, unended}, {}, {}, 0, {}},
        {"standard input", {u"--password-file"_s, u"-"_s}, "60917\n", {}, 0, {}},
        {"wrong file", {u"--password-file"_s, wrong}, {}, {}, 1, wrongPassword},
        {"empty file", {u"--password-file"_s, empty}, {}, {}, 1, wrongPassword},
        {"file before the environment", {u"--password-file"_s, wrong}, {}, u"60917"_s, 1, wrongPassword},
        {"--password before the environment",
         {u"--password"_s, u"12345"_s},
         {},
         u"60917"_s,
         1,
         wrongPassword},
        {"--password still works", {u"--password"_s, u"60917"_s}, {}, {}, 0, {}},
        {"environment", {}, {}, u" 60917 "_s, 0, {}},
        {"wrong environment", {}, {}, u"12345"_s, 1, wrongPassword},
        {"no source and no terminal", {}, "60917\n", {}, 1, noPassword},
        {"an empty environment is no source", {}, {}, u""_s, 1, noPassword},
        {"missing file",
         {u"--password-file"_s, dir.path() + u"/none"_s},
         {},
         u"60917"_s,
         1,
         u"无法读取密码文件%1.\n"_s.arg(dir.path() + u"/none"_s)},
        {"folder as file",
         {u"--password-file"_s, dir.path()},
         {},
         {},
         1,
         u"无法读取密码文件%1.\n"_s.arg(dir.path())},
        {"first line too long",
         {u"--password-file"_s, longLine},
         {},
         {},
         1,
         u"密码文件%1的第一行太长.\n"_s.arg(longLine)},
    };
    // Standard output must stay empty in every case, even after a successful login. Without a
    // terminal, the "no source" case shows that piped input is not read as a password unless "-"
    // is named.
    for (const auto &c : cases) {
        // The optional environment is split into run's two parameters, the value and whether to
        // set it at all.
        const CliRun r =
            run(login(c.args), c.input, c.environment.value_or(QString()), c.environment.has_value());
        EXPECT_EQ(r.exit, c.exit) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.out, QString()) << c.what;
    }
}

TEST_F(CliFrame, BothPasswordOptionsAreWrongUsage)
{
    const QString right = file(u"right"_s, "60917\n");
    // Both options are given, each with the right password. Exit 2 shows the conflict is refused
    // as wrong usage before any password is checked.
    const CliRun r = run(login({u"--password-file"_s, right, u"--password"_s, u"60917"_s}));
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.startsWith(u"--password-file 和 --password 只能用其中一个.\n用法: marqivo-cli"_s))
        << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
}

// The password an account is given comes from the same kinds of source as the login's, never
// needs the command line, and is the one that then logs in.
TEST_F(CliFrame, NewAccountPasswordSources)
{
    const QString admin = file(u"admin"_s, "60917\n");
    // fresh keeps a blank inside the password. Only the blanks and the line end around a password
    // are dropped, so this shows the inner blank survives.
    const QString fresh = file(u"fresh"_s, "s3cret word\n");
    const struct
    {
        const char *what;
        QStringList args;
        QByteArray input;
        std::optional<QString> environment;
        int exit;
        QString err;
    } cases[] = {
        {"file", {u"--new-password-file"_s, fresh}, {}, {}, 0, {}},
        {"standard input", {u"--new-password-file"_s, u"-"_s}, "s3cret word\n", {}, 0, {}},
        {"environment", {}, {}, u"s3cret word"_s, 0, {}},
        {"the old scripts' word", {u"s3cret word"_s}, {}, {}, 0, {}},
        {"file before the environment", {u"--new-password-file"_s, fresh}, {}, u"other"_s, 0, {}},
        {"no source and no terminal",
         {},
         {},
         {},
         1,
         u"没有给出新密码:请用 --new-password-file 文件或环境变量 MARQIVO_NEW_PASSWORD 提供,或在终端上运行时输入.\n"_s},
    };
    // n numbers the accounts teacher1, teacher2 and so on. Each case therefore adds a new name,
    // and an account made by an earlier case cannot make a later one pass.
    int n = 0;
    for (const auto &c : cases) {
        const QString name = u"teacher%1"_s.arg(++n);
        const QStringList add = QStringList{u"--dir"_s,      dir.path(),  u"accounts"_s, u"--db"_s,
                                            u"一年级.mdb"_s, u"--user"_s, u"admin"_s,    u"--password-file"_s,
                                            admin,           u"add"_s,    name} +
                                c.args;
        // No MARQIVO_PASSWORD is set; the admin logs in through --password-file, and only the
        // new-password variable comes from the case.
        const CliRun r = run(add, c.input, {}, false, c.environment);
        EXPECT_EQ(r.exit, c.exit) << c.what << ": " << r.err.toStdString();
        // A failing case checks only its message, since no account exists to log in to.
        if (c.exit) {
            EXPECT_EQ(r.err, c.err) << c.what;
            continue;
        }
        // Logging in with fresh proves the stored password is the one each source supplied. For
        // "file before the environment" it shows that "other" from the environment was not used.
        const CliRun in = run({u"--dir"_s, dir.path(), u"login"_s, u"--db"_s, u"一年级.mdb"_s, u"--user"_s,
                               name, u"--password-file"_s, fresh});
        EXPECT_EQ(in.exit, 0) << c.what << ": " << in.err.toStdString();
    }
    // Two sources of the new password, or two readers of standard input, are wrong usage.
    const QStringList base{u"--dir"_s,      dir.path(),  u"accounts"_s, u"--db"_s,
                           u"一年级.mdb"_s, u"--user"_s, u"admin"_s};
    // A positional new password ("pw") together with --new-password-file counts as two sources.
    EXPECT_EQ(run(base + QStringList{u"--password-file"_s, admin, u"add"_s, u"x"_s, u"pw"_s,
                                     u"--new-password-file"_s, fresh})
                  .exit,
              2);
    // The login password and the new password both name "-". Only one of them can read standard
    // input.
    EXPECT_EQ(run(base + QStringList{u"--password-file"_s, u"-"_s, u"add"_s, u"x"_s, u"--new-password-file"_s,
                                     u"-"_s},
                  "60917\n")
                  .exit,
              2);
}

// A person at a terminal is asked, and what they type is not shown. `script` gives the CLI a
// terminal; the password is typed only once the prompt is there, as a person would.
TEST_F(CliFrame, PromptOnATerminalDoesNotEcho)
{
    const QString script = QStandardPaths::findExecutable(u"script"_s);
    if (script.isEmpty()) GTEST_SKIP() << "no script program to give the tool a terminal";
    // Two passes: the right password must end with exit 0, the wrong one with exit 1 and the
    // wrong-password message.
    for (const auto &[typed, exit] : {std::pair{"60917", 0}, std::pair{"12345", 1}}) {
        QStringList command{QStringLiteral(MARQIVO_CLI)};
        command += login({});
        // script -c hands the joined command to a shell. Single quotes keep each part, such as a
        // temporary path or the database name, one word for that shell.
        for (QString &part : command)
            part = u"'"_s + part + u"'"_s;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the login variable is removed. With no password option in login({}), the CLI is
        // left with the terminal as its only source and must prompt.
        env.remove(u"MARQIVO_PASSWORD"_s);
        p.setProcessEnvironment(env);
        // Merged channels, because the terminal shows the prompt and any echo wherever they were
        // written, and the echo check needs all of it.
        p.setProcessChannelMode(QProcess::MergedChannels);
        // -q keeps script quiet and -e passes on the child's exit code. /dev/null as the
        // typescript file leaves no log behind.
        p.start(script, {u"-q"_s, u"-e"_s, u"-c"_s, command.join(u' '), u"/dev/null"_s});
        ASSERT_TRUE(p.waitForStarted());
        QByteArray seen;
        // Output is read until the end of the prompt appears, or until 20 seconds pass with no
        // output. Typing earlier could reach the terminal before echo is switched off.
        while (!seen.contains("的密码: ") && p.waitForReadyRead(20000))
            seen += p.readAll();
        ASSERT_TRUE(seen.contains("请输入用户admin的密码: ")) << seen.toStdString();
        p.write(typed);
        p.write("\n");
        ASSERT_TRUE(p.waitForFinished(60000));
        seen += p.readAll();
        EXPECT_EQ(p.exitCode(), exit) << seen.toStdString();
        // seen holds everything the terminal showed after typing. With echo on, the typed password
        // would appear in it.
        EXPECT_FALSE(seen.contains(typed)) << "the typed password was shown: " << seen.toStdString();
        EXPECT_EQ(seen.contains("您输入的口令不对"), exit != 0) << seen.toStdString();
    }
}

// Needs no fixture, since help and version touch no database.
TEST(CliHelp, EveryCommandAnswersHelp)
{
    const CliRun all = run({u"--help"_s});
    ASSERT_EQ(all.exit, 0);
    EXPECT_EQ(all.err, QString());
    EXPECT_TRUE(all.out.contains(u"MARQIVO_PASSWORD"_s));
    EXPECT_TRUE(all.out.contains(u"本机的其他用户可以看到"_s));
    EXPECT_TRUE(all.out.contains(u"2 用法错误"_s));

    // The command list of the help, one usage line each.
    QStringList names;
    const QStringList lines = all.out.split(u'\n');
    // If the header is absent, indexOf returns -1 and i starts at 0, so the i > 0 test ends the
    // loop at once. Otherwise lines indented by two spaces are taken until the first one that is
    // not. Each contributes its first word, so "  show --db FILE" gives "show".
    for (qsizetype i = lines.indexOf(u"命令:"_s) + 1;
         i > 0 && i < lines.size() && lines[i].startsWith(u"  "_s); ++i)
        names.append(lines[i].trimmed().section(u' ', 0, 0));
    // The lower bound of 18 makes a moved header or a shrunken list fail, instead of the loop
    // below silently checking nothing.
    EXPECT_GE(names.size(), 18) << all.out.toStdString();
    for (const QString &name : names) {
        const CliRun r = run({name, u"--help"_s});
        EXPECT_EQ(r.exit, 0) << name.toStdString();
        EXPECT_EQ(r.err, QString()) << name.toStdString();
        EXPECT_TRUE(r.out.startsWith(u"用法: marqivo-cli [--dir DIR] "_s + name)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(u"退出码: 0 完成"_s)) << name.toStdString();
        // A command whose usage line takes --user must document --password-file and carry the same
        // visibility warning as the general help.
        if (r.out.section(u'\n', 0, 0).contains(u"--user"_s))
            EXPECT_TRUE(r.out.contains(u"--password-file FILE"_s) &&
                        r.out.contains(u"本机的其他用户可以看到"_s))
                << name.toStdString();
    }
    // Help goes before everything else: an option without its value does not matter then.
    EXPECT_EQ(run({u"import"_s, u"--help"_s, u"--db"_s}).exit, 2);
    // With --db given its value, a trailing --help still answers with help and exit 0 instead of
    // running the import.
    EXPECT_EQ(run({u"import"_s, u"--db"_s, u"x.mdb"_s, u"--help"_s}).exit, 0);
}

TEST(CliHelp, VersionAndWrongUsage)
{
    const CliRun version = run({u"--version"_s});
    EXPECT_EQ(version.exit, 0);
    EXPECT_TRUE(version.out.startsWith(u"marqivo-cli (ZemviaMarqivo) "_s)) << version.out.toStdString();
    EXPECT_EQ(version.err, QString());

    // The calls are: no arguments, an unknown command, an unknown command even with --help, and an
    // option missing its value. Each must exit 2 and write nothing to standard output.
    for (const QStringList &args :
         {QStringList{}, QStringList{u"no-such-command"_s}, QStringList{u"no-such-command"_s, u"--help"_s},
          QStringList{u"show"_s, u"--db"_s}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.exit, 2) << args.join(u' ').toStdString();
        // The mistake is named on the first line (an empty call has none), the usage follows.
        EXPECT_TRUE(r.err.startsWith(u"用法: marqivo-cli"_s) || r.err.contains(u"\n用法: marqivo-cli"_s))
            << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
    }
}

} // namespace

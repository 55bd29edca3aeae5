// SPDX-License-Identifier: GPL-3.0-or-later
// .xlsx: the workbook part lists the sheets in workbook order, its relationships give each
// sheet's part; shared strings and sheets are parsed by expat straight from the zip stream, so
// memory stays at one chunk plus the cells the sink keeps.
//
// A hostile file must not take the program's memory: every part is checked against the format's
// bounds and against caps on what it may inflate to, from the sizes the package declares, before
// anything is inflated; the inflating then stops at the declared size. Sheets stop at Excel's
// 1,048,576 rows and 16,384 columns, cells at 32,767 characters. No exception leaves the reader.
#include "import/workbook.h"

#include "data/rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cmath>
#include <cstring>
#include <expat.h>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>
#include <zip.h>

namespace marqivo {

namespace {

constexpr size_t chunkSize = 256 * 1024;

// Excel's own bounds.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;
constexpr size_t maxCellBytes = 32767 * 3; // 32,767 UTF-16 units take at most 3 UTF-8 bytes each
// What a part may inflate to: a real workbook's XML packs 5 to 20 times, a very repetitive one
// some 100 times; files of any size may take at least the floor.
constexpr qint64 inflateRatio = 100;
constexpr qint64 inflateFloor = 16 * 1024 * 1024;
// The workbook part and the relationships are read whole.
constexpr qint64 wholePartLimit = 64 * 1024 * 1024;
// The shared strings are kept in memory for the whole reading.
constexpr qint64 stringsLimit = 256 * 1024 * 1024;
// Expat keeps a tag, an attribute or a comment whole until it ends: this much input without a
// single parser event means a forged token, not a sheet.
constexpr qint64 maxBytesWithoutEvent = 4 * 1024 * 1024;
constexpr int mb = 1024 * 1024;

enum class Limit { None, Rows, Columns, CellText };

// Names are short: one pass, no library call (this runs for every element of a sheet).
const char *localName(const char *name)
{
    const char *local = name;
    for (const char *p = name; *p; ++p) {
        if (*p == ':')
            local = p + 1;
    }
    return local;
}

const char *attribute(const char **atts, const char *wanted)
{
    for (; *atts; atts += 2) {
        if (std::strcmp(localName(atts[0]), wanted) == 0)
            return atts[1];
    }
    return nullptr;
}

// Text runs may carry characters XML cannot hold, written as _xHHHH_.
QString decodeText(const std::string &bytes)
{
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// A number as the cell's XML writes it; false when the text is not one.
bool parseXmlNumber(const std::string &raw, double *value)
{
    const char *b = raw.data();
    const char *e = b + raw.size();
    while (b < e && (*b == ' ' || *b == '\t' || *b == '\n' || *b == '\r'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\n' || e[-1] == '\r'))
        --e;
    if (b < e && *b == '+')
        ++b;
    if (b == e)
        return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || ptr != e || !std::isfinite(v))
        return false;
    // Up to 13 significant digits come back unchanged through the number text; longer fractions
    // are cut to 13 as the text of the cell would show them. Whole numbers stay whole (long
    // candidate numbers).
    int significant = 0;
    bool leading = true;
    for (const char *p = b; p < e && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '0' && *p <= '9') {
            if (*p != '0')
                leading = false;
            if (!leading)
                ++significant;
        }
    }
    if (significant > 13 && !(v == std::floor(v) && std::fabs(v) < 9007199254740992.0))
        v = std::strtod(numberText(v).toLatin1().constData(), nullptr);
    *value = v;
    return true;
}

struct ZipFile
{
    zip_file_t *file = nullptr;
    ~ZipFile()
    {
        if (file)
            zip_fclose(file);
    }
};

// Inflates a zip entry on a second thread a few chunks ahead of the parser: on a machine with two
// cores the two halves of the work overlap. The queue holds at most `ahead` chunks, so memory
// stays small whatever the size of the sheet. An entry that inflates beyond the size it declares
// (`limit`) ends in a read error.
class InflateAhead
{
public:
    struct Chunk
    {
        std::vector<char> data;
        zip_int64_t size = 0; // < 0: read error; 0: end
    };

    InflateAhead(zip_file_t *file, qint64 limit) : m_file(file), m_limit(limit), m_thread([this] { run(); }) {}
    ~InflateAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next chunk, waiting for it when the inflater is behind.
    Chunk next()
    {
        Chunk chunk;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_queue.empty(); });
            chunk = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        return chunk;
    }

    // A chunk's buffer, for the inflater to fill again.
    void recycle(std::vector<char> &&data)
    {
        std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(data));
    }

private:
    static constexpr size_t ahead = 4;

    void run()
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_quit || m_queue.size() < ahead; });
                if (m_quit)
                    return;
                if (!m_spare.empty()) {
                    chunk.data = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            try {
                chunk.data.resize(chunkSize);
                chunk.size = zip_fread(m_file, chunk.data.data(), chunkSize);
            } catch (const std::bad_alloc &) {
                chunk.size = -1;
            }
            if (chunk.size > 0 && (m_inflated += chunk.size) > m_limit)
                chunk.size = -1;
            const bool last = chunk.size <= 0;
            {
                std::lock_guard lock(m_mutex);
                m_queue.push_back(std::move(chunk));
            }
            m_changed.notify_all();
            if (last)
                return;
        }
    }

    zip_file_t *m_file;
    qint64 m_limit;
    qint64 m_inflated = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_queue;
    std::vector<std::vector<char>> m_spare;
    bool m_quit = false;
    std::thread m_thread; // last: starts once the members above exist
};

QString partPath(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    const QString dir = QFileInfo(base).path();
    return QDir::cleanPath(dir.isEmpty() || dir == QLatin1String(".") ? target : dir + QLatin1Char('/') + target);
}

class XlsxReader : public WorkbookReader
{
public:
    ~XlsxReader() override
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    bool open(const QString &path, QString *error);
    int sheetCount() const override { return int(m_sheets.size()); }
    QStringList sheetNames() const override
    {
        QStringList names;
        for (const Sheet &s : m_sheets)
            names.append(s.name);
        return names;
    }
    bool readSheet(int index, const CellSink &sink, const ReadProgress &progress) override;

private:
    struct Sheet
    {
        QString name;
        QString part;
    };
    struct Part
    {
        QByteArray name;
        qint64 size = 0; // as the package declares it
    };

    // The part's declared size, checked against `limit` and the inflate cap. False with the
    // message in m_error (a missing part only when `missing` is given: then *missing is set).
    bool checkPart(const QString &part, qint64 limit, Part *out, bool *missing = nullptr);
    bool readWhole(const QString &part, std::string *out, bool *missing = nullptr);
    // Feeds a part to the parser chunk by chunk; false on a zip or XML error, or when `stopped`.
    // `events` counts the parser's callbacks (see maxBytesWithoutEvent).
    bool stream(const Part &part, XML_Parser parser, const ReadProgress &progress, const bool *stopped,
                const quint64 *events);
    bool readSheetChecked(int index, const CellSink &sink, const ReadProgress &progress);
    bool loadStrings();
    QString damaged() const { return workbooktexts::damaged.arg(m_fileName); }

    zip_t *m_zip = nullptr;
    QString m_fileName;
    qint64 m_fileSize = 0;
    std::vector<Sheet> m_sheets;
    QString m_stringsPart;
    bool m_stringsLoaded = false;
    std::vector<QString> m_strings;
};

bool XlsxReader::checkPart(const QString &part, qint64 limit, Part *out, bool *missing)
{
    out->name = part.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip, out->name.constData(), ZIP_FL_NOCASE, &st) != 0) {
        if (missing)
            *missing = true;
        m_error = damaged();
        return false;
    }
    if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(std::numeric_limits<qint64>::max())) {
        m_error = damaged();
        return false;
    }
    out->size = qint64(st.size);
    const qint64 cap = std::min(limit, std::max(inflateFloor, m_fileSize * inflateRatio));
    if (out->size > cap) {
        m_error = workbooktexts::tooLarge.arg(m_fileName, part)
                      .arg((out->size + mb - 1) / mb)
                      .arg(cap / mb);
        return false;
    }
    return true;
}

bool XlsxReader::readWhole(const QString &part, std::string *out, bool *missing)
{
    Part p;
    if (!checkPart(part, wholePartLimit, &p, missing))
        return false;
    ZipFile f{zip_fopen(m_zip, p.name.constData(), ZIP_FL_NOCASE)};
    if (!f.file) {
        m_error = damaged();
        return false;
    }
    out->clear();
    out->reserve(size_t(p.size));
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(f.file, buffer, sizeof buffer);
        if (n < 0 || qint64(out->size()) + n > p.size) {
            m_error = damaged();
            return false;
        }
        if (n == 0)
            break;
        out->append(buffer, size_t(n));
    }
    return true;
}

bool XlsxReader::stream(const Part &part, XML_Parser parser, const ReadProgress &progress, const bool *stopped,
                        const quint64 *events)
{
    const qint64 total = part.size;
    ZipFile f{zip_fopen(m_zip, part.name.constData(), ZIP_FL_NOCASE)};
    if (!f.file)
        return false;
    InflateAhead inflater(f.file, total);
    qint64 done = 0;
    qint64 quietSince = 0;
    quint64 eventsBefore = events ? *events : 0;
    for (;;) {
        InflateAhead::Chunk chunk = inflater.next();
        if (chunk.size < 0)
            return false;
        const XML_Status status = XML_Parse(parser, chunk.data.data(), int(chunk.size), chunk.size == 0);
        if (stopped && *stopped)
            return true;
        if (status != XML_STATUS_OK)
            return false;
        done += chunk.size;
        if (events) {
            if (*events != eventsBefore) {
                eventsBefore = *events;
                quietSince = done;
            } else if (done - quietSince > maxBytesWithoutEvent) {
                return false;
            }
        }
        if (progress)
            progress(done, total);
        if (chunk.size == 0)
            return true;
        inflater.recycle(std::move(chunk.data));
    }
}

// ---- workbook part and relationships ----------------------------------------------------------

// Parser callbacks run inside expat's C code, which no exception may cross: a failing callback
// stops the parser and leaves `failed` set.
struct Guard
{
    XML_Parser parser = nullptr;
    bool failed = false;
    template <typename F>
    void run(F f)
    {
        if (failed)
            return;
        try {
            f();
        } catch (...) {
            failed = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }
};

struct Relationship
{
    std::string id, type, target;
};

std::vector<Relationship> parseRelationships(const std::string &xml)
{
    struct State : Guard
    {
        std::vector<Relationship> out;
    } state;
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p)
        return {};
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetStartElementHandler(p, [](void *data, const XML_Char *name, const XML_Char **atts) {
        auto *s = static_cast<State *>(data);
        s->run([&] {
            if (std::strcmp(localName(name), "Relationship") != 0)
                return;
            Relationship r;
            if (const char *v = attribute(atts, "Id"))
                r.id = v;
            if (const char *v = attribute(atts, "Type"))
                r.type = v;
            if (const char *v = attribute(atts, "Target"))
                r.target = v;
            s->out.push_back(std::move(r));
        });
    });
    if (XML_Parse(p, xml.data(), int(xml.size()), XML_TRUE) != XML_STATUS_OK || state.failed)
        state.out.clear();
    XML_ParserFree(p);
    return std::move(state.out);
}

struct WorkbookPart
{
    struct Entry
    {
        QString name;
        std::string relationship;
    };
    std::vector<Entry> sheets;
};

bool parseWorkbookPart(const std::string &xml, WorkbookPart *out)
{
    struct State : Guard
    {
        WorkbookPart *out = nullptr;
    } state;
    state.out = out;
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p)
        return false;
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetStartElementHandler(p, [](void *data, const XML_Char *name, const XML_Char **atts) {
        auto *s = static_cast<State *>(data);
        s->run([&] {
            if (std::strcmp(localName(name), "sheet") != 0)
                return;
            WorkbookPart::Entry e;
            if (const char *v = attribute(atts, "name"))
                e.name = oneLine(QString::fromUtf8(v));
            for (const char **a = atts; *a; a += 2) {
                // The relationship id is the namespaced attribute "r:id" (any prefix).
                if (std::strchr(a[0], ':') && std::strcmp(localName(a[0]), "id") == 0)
                    e.relationship = a[1];
            }
            s->out->sheets.push_back(std::move(e));
        });
    });
    const bool ok = XML_Parse(p, xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_OK && !state.failed;
    XML_ParserFree(p);
    return ok;
}

bool endsWith(const std::string &s, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool XlsxReader::open(const QString &path, QString *error)
{
    m_fileName = QFileInfo(path).fileName();
    m_fileSize = QFileInfo(path).size();
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    int code = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_zip)
        return fail(code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS ? damaged() : workbooktexts::unreadable.arg(m_fileName));

    QString workbookPart = QStringLiteral("xl/workbook.xml");
    std::string xml;
    bool missing = false;
    if (readWhole(QStringLiteral("_rels/.rels"), &xml, &missing)) {
        for (const Relationship &r : parseRelationships(xml)) {
            if (endsWith(r.type, "/officeDocument"))
                workbookPart = partPath(QString(), QString::fromStdString(r.target));
        }
    } else if (!missing) {
        return fail(m_error);
    }
    missing = false;
    if (!readWhole(workbookPart, &xml, &missing)) {
        if (!missing)
            return fail(m_error);
        return fail(zip_name_locate(m_zip, "[Content_Types].xml", ZIP_FL_NOCASE) < 0
                        ? workbooktexts::notWorkbook.arg(m_fileName)
                        : damaged());
    }
    WorkbookPart wb;
    if (!parseWorkbookPart(xml, &wb))
        return fail(damaged());

    const QString relsPart = QFileInfo(workbookPart).path() + QStringLiteral("/_rels/") +
                             QFileInfo(workbookPart).fileName() + QStringLiteral(".rels");
    std::vector<Relationship> rels;
    missing = false;
    if (readWhole(relsPart, &xml, &missing))
        rels = parseRelationships(xml);
    else if (!missing)
        return fail(m_error);
    xml = std::string();
    for (const Relationship &r : rels) {
        if (endsWith(r.type, "/sharedStrings"))
            m_stringsPart = partPath(workbookPart, QString::fromStdString(r.target));
    }
    if (m_stringsPart.isEmpty() && zip_name_locate(m_zip, "xl/sharedStrings.xml", ZIP_FL_NOCASE) >= 0)
        m_stringsPart = QStringLiteral("xl/sharedStrings.xml");

    std::unordered_map<std::string, const Relationship *> byId;
    for (const Relationship &r : rels)
        byId.emplace(r.id, &r);
    for (const WorkbookPart::Entry &e : wb.sheets) {
        const auto it = byId.find(e.relationship);
        // Chart sheets and dialog sheets hold no cells; they are not offered.
        if (it == byId.end() || !endsWith(it->second->type, "/worksheet"))
            continue;
        m_sheets.push_back({e.name, partPath(workbookPart, QString::fromStdString(it->second->target))});
    }
    if (m_sheets.empty() || m_sheets.size() > 65535)
        return fail(damaged());
    // Every part the reading will inflate is checked now, before the user chooses a sheet.
    Part part;
    if (!m_stringsPart.isEmpty() && !checkPart(m_stringsPart, stringsLimit, &part))
        return fail(m_error);
    for (const Sheet &sheet : m_sheets) {
        if (!checkPart(sheet.part, std::numeric_limits<qint64>::max(), &part))
            return fail(m_error);
    }
    return true;
}

// ---- shared strings ---------------------------------------------------------------------------

struct StringsState : Guard
{
    std::vector<QString> *out = nullptr;
    std::string text;
    int inItem = 0;
    int inPhonetic = 0;
    bool collecting = false;
    bool tooLong = false;
    qint64 memory = 0; // an estimate of what the strings take
    quint64 events = 0;
};

bool XlsxReader::loadStrings()
{
    if (m_stringsLoaded)
        return true;
    m_stringsLoaded = true;
    if (m_stringsPart.isEmpty())
        return true;
    Part part;
    if (!checkPart(m_stringsPart, stringsLimit, &part))
        return false;
    StringsState state;
    state.out = &m_strings;
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p)
        throw std::bad_alloc();
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetElementHandler(
        p,
        [](void *data, const XML_Char *name, const XML_Char **atts) {
            auto *s = static_cast<StringsState *>(data);
            ++s->events;
            s->run([&] {
                const char *n = localName(name);
                if (std::strcmp(n, "si") == 0) {
                    s->inItem = 1;
                    s->text.clear();
                } else if (std::strcmp(n, "rPh") == 0) {
                    ++s->inPhonetic;
                } else if (std::strcmp(n, "t") == 0) {
                    s->collecting = s->inItem && !s->inPhonetic;
                } else if (std::strcmp(n, "sst") == 0) {
                    // The count is the file's word only: the reservation stays within what the
                    // part's size could hold.
                    if (const char *v = attribute(atts, "uniqueCount"))
                        s->out->reserve(std::min<size_t>(std::strtoul(v, nullptr, 10), 1u << 20));
                }
            });
        },
        [](void *data, const XML_Char *name) {
            auto *s = static_cast<StringsState *>(data);
            ++s->events;
            s->run([&] {
                const char *n = localName(name);
                if (std::strcmp(n, "si") == 0) {
                    s->out->push_back(decodeText(s->text));
                    s->memory += qint64(sizeof(QString)) + 32 + s->out->back().size() * 2;
                    s->inItem = 0;
                    if (s->memory > stringsLimit) {
                        s->failed = true;
                        XML_StopParser(s->parser, XML_FALSE);
                    }
                } else if (std::strcmp(n, "rPh") == 0) {
                    --s->inPhonetic;
                } else if (std::strcmp(n, "t") == 0) {
                    s->collecting = false;
                }
            });
        });
    XML_SetCharacterDataHandler(p, [](void *data, const XML_Char *text, int len) {
        auto *s = static_cast<StringsState *>(data);
        ++s->events;
        if (!s->collecting)
            return;
        if (s->text.size() + size_t(len) > maxCellBytes) {
            s->tooLong = true;
            s->failed = true;
            XML_StopParser(s->parser, XML_FALSE);
            return;
        }
        s->run([&] { s->text.append(text, size_t(len)); });
    });
    const bool ok = stream(part, p, {}, &state.failed, &state.events) && !state.failed;
    XML_ParserFree(p);
    if (!ok) {
        const bool tooMuch = state.memory > stringsLimit;
        std::vector<QString>().swap(m_strings);
        m_error = tooMuch ? workbooktexts::tooLarge.arg(m_fileName, m_stringsPart)
                                .arg(state.memory / mb)
                                .arg(stringsLimit / mb)
                          : damaged();
    }
    return ok;
}

// ---- sheets -----------------------------------------------------------------------------------

enum class CellType { Number, Shared, Text, Inline, Boolean, Error, Date };

struct SheetState : Guard
{
    const CellSink *sink = nullptr;
    const std::vector<QString> *strings = nullptr;
    int row = 0;
    int column = 0;
    CellType type = CellType::Number;
    bool inInline = false;
    int inPhonetic = 0;
    bool collecting = false;
    bool hasValue = false;
    bool stopped = false; // the sink wants no more, or a limit was passed
    Limit limit = Limit::None;
    quint64 events = 0;
    std::string value;
    WorkbookCell cell;

    void refuse(Limit why)
    {
        limit = why;
        stopped = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

void emitCell(SheetState *s)
{
    if (!s->hasValue || s->value.empty() || s->row < 1 || s->column < 1)
        return;
    WorkbookCell &cell = s->cell;
    cell.kind = WorkbookCell::Kind::Text;
    cell.text.clear();
    switch (s->type) {
    case CellType::Number:
        if (parseXmlNumber(s->value, &cell.number))
            cell.kind = WorkbookCell::Kind::Number;
        else
            cell.text = decodeText(s->value);
        break;
    case CellType::Shared: {
        const unsigned long index = std::strtoul(s->value.c_str(), nullptr, 10);
        if (index < s->strings->size())
            cell.text = (*s->strings)[index];
        break;
    }
    case CellType::Boolean:
        cell.text = s->value == "1" || s->value == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        break;
    case CellType::Date: {
        cell.text = decodeText(s->value);
        double serial = 0;
        if (dateTextToSerial(cell.text, false, &serial)) {
            cell.kind = WorkbookCell::Kind::Number;
            cell.number = serial;
        }
        break;
    }
    case CellType::Text:
    case CellType::Inline:
    case CellType::Error:
        cell.text = decodeText(s->value);
        break;
    }
    if (cell.kind == WorkbookCell::Kind::Text && cell.text.isEmpty())
        return;
    if (!(*s->sink)(s->row, s->column, cell)) {
        s->stopped = true;
        XML_StopParser(s->parser, XML_FALSE);
    }
}

CellType cellTypeOf(const char *t)
{
    if (!t || !*t || std::strcmp(t, "n") == 0)
        return CellType::Number;
    if (std::strcmp(t, "s") == 0)
        return CellType::Shared;
    if (std::strcmp(t, "inlineStr") == 0)
        return CellType::Inline;
    if (std::strcmp(t, "b") == 0)
        return CellType::Boolean;
    if (std::strcmp(t, "e") == 0)
        return CellType::Error;
    if (std::strcmp(t, "d") == 0)
        return CellType::Date;
    return CellType::Text; // "str": a formula's text result
}

void sheetStart(void *data, const XML_Char *name, const XML_Char **atts)
{
    auto *s = static_cast<SheetState *>(data);
    ++s->events;
    if (s->stopped)
        return;
    const char *n = localName(name);
    switch (n[0]) {
    case 'c':
        if (n[1] == 0) {
            // One pass over the cell's attributes for its reference and its type.
            const char *r = nullptr;
            const char *t = nullptr;
            for (const char **a = atts; *a; a += 2) {
                const char *an = localName(a[0]);
                // The first of each, as attribute() finds it (prefixes may repeat a local name).
                if (an[0] == 'r' && an[1] == 0 && !r)
                    r = a[1];
                else if (an[0] == 't' && an[1] == 0 && !t)
                    t = a[1];
            }
            int row = 0;
            const int column = r ? columnOfReference(r, &row) : 0;
            s->column = column > 0 ? column : s->column + 1;
            if (row > 0)
                s->row = row;
            if (s->column > maxColumns)
                return s->refuse(Limit::Columns);
            if (s->row > maxRows)
                return s->refuse(Limit::Rows);
            s->type = cellTypeOf(t);
            s->value.clear();
            s->hasValue = false;
            s->inInline = false;
            return;
        }
        break;
    case 'v':
        if (n[1] == 0) {
            s->collecting = true;
            s->value.clear();
            return;
        }
        break;
    case 'r':
        if (std::strcmp(n, "row") == 0) {
            const char *r = attribute(atts, "r");
            const long row = r ? std::strtol(r, nullptr, 10) : 0;
            s->row = row > 0 && row <= maxRows + 1 ? int(row) : row > maxRows ? maxRows + 1 : s->row + 1;
            s->column = 0;
            if (s->row > maxRows)
                return s->refuse(Limit::Rows);
            return;
        }
        if (std::strcmp(n, "rPh") == 0)
            ++s->inPhonetic;
        break;
    case 'i':
        if (std::strcmp(n, "is") == 0) {
            s->inInline = true;
            s->value.clear();
        }
        break;
    case 't':
        if (n[1] == 0 && s->inInline && !s->inPhonetic)
            s->collecting = true;
        break;
    default:
        break;
    }
}

void sheetEnd(void *data, const XML_Char *name)
{
    auto *s = static_cast<SheetState *>(data);
    ++s->events;
    if (s->stopped)
        return;
    const char *n = localName(name);
    if (n[0] == 'c' && n[1] == 0) {
        // The sink may run out of memory; that must not unwind through expat.
        s->run([&] { emitCell(s); });
        s->hasValue = false;
        if (s->failed)
            s->stopped = true;
    } else if ((n[0] == 'v' || n[0] == 't') && n[1] == 0) {
        if (s->collecting)
            s->hasValue = true;
        s->collecting = false;
    } else if (std::strcmp(n, "rPh") == 0) {
        --s->inPhonetic;
    } else if (std::strcmp(n, "is") == 0) {
        s->inInline = false;
    }
}

void sheetText(void *data, const XML_Char *text, int len)
{
    auto *s = static_cast<SheetState *>(data);
    ++s->events;
    if (!s->collecting || s->stopped)
        return;
    if (s->value.size() + size_t(len) > maxCellBytes)
        return s->refuse(Limit::CellText);
    s->run([&] { s->value.append(text, size_t(len)); });
    if (s->failed)
        s->stopped = true;
}

bool XlsxReader::readSheet(int index, const CellSink &sink, const ReadProgress &progress)
{
    try {
        return readSheetChecked(index, sink, progress);
    } catch (const std::bad_alloc &) {
        m_error = workbooktexts::outOfMemory.arg(m_fileName);
    } catch (const std::exception &) {
        m_error = damaged();
    }
    return false;
}

bool XlsxReader::readSheetChecked(int index, const CellSink &sink, const ReadProgress &progress)
{
    if (index < 0 || index >= sheetCount()) {
        m_error = workbooktexts::sheetDamaged.arg(index + 1);
        return false;
    }
    if (!loadStrings())
        return false;
    const Sheet &sheet = m_sheets[size_t(index)];
    Part part;
    if (!checkPart(sheet.part, std::numeric_limits<qint64>::max(), &part))
        return false;
    SheetState state;
    state.sink = &sink;
    state.strings = &m_strings;
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p)
        throw std::bad_alloc();
    state.parser = p;
    XML_SetUserData(p, &state);
    XML_SetElementHandler(p, sheetStart, sheetEnd);
    XML_SetCharacterDataHandler(p, sheetText);
    bool ok = stream(part, p, progress, &state.stopped, &state.events);
    XML_ParserFree(p);
    if (state.failed) {
        m_error = workbooktexts::outOfMemory.arg(m_fileName);
        return false;
    }
    switch (state.limit) {
    case Limit::Rows:
        m_error = workbooktexts::tooManyRows.arg(sheet.name).arg(maxRows);
        return false;
    case Limit::Columns:
        m_error = workbooktexts::tooManyColumns.arg(sheet.name).arg(maxColumns);
        return false;
    case Limit::CellText:
        m_error = workbooktexts::cellTooLong.arg(sheet.name, columnLetters(state.column) + QString::number(state.row));
        return false;
    default:
        break;
    }
    if (!ok)
        m_error = workbooktexts::sheetDamaged.arg(sheet.name);
    return ok;
}

} // namespace

std::unique_ptr<WorkbookReader> openXlsx(const QString &path, QString *error)
{
    try {
        auto reader = std::make_unique<XlsxReader>();
        if (!reader->open(path, error))
            return nullptr;
        return reader;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = workbooktexts::outOfMemory.arg(QFileInfo(path).fileName());
    } catch (const std::exception &) {
        if (error)
            *error = workbooktexts::damaged.arg(QFileInfo(path).fileName());
    }
    return nullptr;
}

} // namespace marqivo

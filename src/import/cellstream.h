// SPDX-License-Identifier: GPL-3.0-or-later
// The receiving side of the cell stream of the .xls reader program: checks every record and hands
// the cells to a sink in the order the readers promise (rows increasing, columns increasing within
// a row). Whatever arrives that does not keep to the format makes the stream broken; nothing in
// it is trusted beyond its bounds.
#pragma once

#include "import/cellstreamformat.h"
#include "import/workbook.h"

#include <QByteArray>
#include <QStringList>
#include <vector>

namespace marqivo {

class CellStreamDecoder
{
public:
    enum class State { NeedMore, Finished, Broken };

    // `sink` and `progress` may be empty: then cells (or progress) are checked and dropped.
    CellStreamDecoder(const CellSink *sink = nullptr, const ReadProgress *progress = nullptr)
        : m_sink(sink), m_progress(progress)
    {
    }

    // Takes the next bytes of the stream and decodes every complete record in them.
    State feed(const char *data, qsizetype size);
    State state() const { return m_state; }

    // After the end record: the reader program's outcome (cellstream::Outcome).
    int outcome() const { return m_outcome; }
    // The sink asked to stop; the rest of the stream is not wanted.
    bool stopped() const { return m_stopped; }
    bool hasSheets() const { return m_hasSheets; }
    const QStringList &sheetNames() const { return m_names; }
    bool date1904() const { return m_date1904; }
    // The merged rectangles of the sheet.
    const std::vector<MergedRange> &merges() const { return m_merges; }

private:
    State decode();
    State broken() { return m_state = State::Broken; }

    const CellSink *m_sink;
    const ReadProgress *m_progress;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    State m_state = State::NeedMore;
    bool m_magicSeen = false;
    bool m_hasSheets = false;
    bool m_stopped = false;
    bool m_date1904 = false;
    int m_outcome = -1;
    QStringList m_names;
    quint32 m_lastRow = 0;
    quint32 m_lastColumn = 0;
    WorkbookCell m_cell;
    std::vector<MergedRange> m_merges;
};

} // namespace marqivo

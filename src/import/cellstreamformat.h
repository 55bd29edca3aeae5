// SPDX-License-Identifier: GPL-3.0-or-later
// The stream in which the .xls reader program (marqivo-xls-reader) hands a workbook's sheets and
// cells to the program that started it. The parser of .xls files is a library we do not control,
// so it runs in that separate program; the stream is all that crosses back, and the receiving
// side checks every record of it. No Qt here: the reader program is a plain C++ program.
//
// The stream starts with `magic`, then records, each a one-byte tag and little-endian fields:
//   'S' u8 date1904, u16 sheet count, per sheet: u16 length, UTF-8 name
//   'N' u32 row, u16 column, f64 number            (rows and columns 1-based)
//   'T' u32 row, u16 column, u32 length, UTF-8 text
//   'D' u32 row, u16 column, u32 length, date or time as text (YYYY-MM-DD[ HH:MM:SS], HH:MM:SS)
//   'U' u32 row, u16 column, u32 length, UTF-8 formula (may be empty): a formula without result
//   'M' u32 first row, u16 first column, u32 last row, u16 last column: a merged rectangle
//                                                   (more than one cell; any time after 'S')
//   'P' u32 rows done, u32 rows in all
//   'E' u8 outcome                                  (last record; the program then exits with 0)
#pragma once

#include <cstdint>

namespace marqivo::cellstream {

inline constexpr char magic[] = "MQXLS2\n";
inline constexpr int magicSize = 7;

enum Tag : char {
    Sheets = 'S',
    Number = 'N',
    Text = 'T',
    DateText = 'D',
    Uncomputed = 'U',
    Merged = 'M',
    Progress = 'P',
    End = 'E',
};

enum Outcome : std::uint8_t {
    Ok = 0,
    Unreadable = 1,  // the file cannot be opened
    NotWorkbook = 2, // no compound file
    Damaged = 3,     // the library refused the workbook
    Encrypted = 4,   // protected with a password
    SheetDamaged = 5,
};

// The binary format's own bounds (BIFF8: 65,536 rows, 256 columns; a cell holds at most 32,767
// characters, at most 4 bytes each in UTF-8; a sheet name at most 31 characters).
inline constexpr std::uint32_t maxRows = 65536;
inline constexpr std::uint32_t maxColumns = 256;
inline constexpr std::uint32_t maxTextBytes = 32767 * 4;
inline constexpr std::uint32_t maxNameBytes = 31 * 4;
inline constexpr std::uint32_t maxSheets = 65535;
inline constexpr std::uint32_t maxMerges = 1 << 20;

} // namespace marqivo::cellstream

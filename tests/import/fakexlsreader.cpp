// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for marqivo-xls-reader that misbehaves on purpose, so that the tests can see what
// the program makes of a reader that crashes, hangs, runs into its memory limit or sends a broken
// stream. The workbook file names the behaviour in its first word (after the compound-file
// signature, which files that go through the program's format check carry); arguments as the
// real one.
#include "data/platform.h"
#include "import/cellstreamformat.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace marqivo;

namespace {

void put(const void *data, size_t n)
{
    std::fwrite(data, 1, n, stdout);
}
void u8(unsigned v)
{
    const unsigned char b = (unsigned char)v;
    put(&b, 1);
}
void u16(unsigned v)
{
    u8(v & 0xFF);
    u8(v >> 8);
}
void u32(unsigned v)
{
    u16(v & 0xFFFF);
    u16(v >> 16);
}
void text(char tag, unsigned row, unsigned column, const char *s)
{
    u8((unsigned char)tag);
    u32(row);
    u16(column);
    u32(unsigned(std::strlen(s)));
    put(s, std::strlen(s));
}
void number(unsigned row, unsigned column, double v)
{
    u8('N');
    u32(row);
    u16(column);
    put(&v, 8); // little-endian machines only, as the tests run
}
void start()
{
    put(cellstream::magic, cellstream::magicSize);
    u8('S');
    u8(0);
    u16(1);
    u16(6);
    put("成绩", 6);
}
void end(unsigned outcome = 0)
{
    u8('E');
    u8(outcome);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) return 64;
    std::ifstream file(argv[argc - 1], std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (content.rfind("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0) == 0) content.erase(0, 8);
    const std::string mode = content.substr(0, content.find_first_of(" \n"));
    const bool sheet = argc > 2;

    if (mode == "cells") {
        start();
        if (sheet) {
            text('T', 1, 1, "成绩名称");
            number(2, 1, 95.5);
            text('D', 2, 2, "2024-01-02");
        }
        end();
    } else if (mode == "abort") {
        start();
        std::fflush(stdout);
        std::abort();
    } else if (mode == "hang") {
        start();
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (mode == "allocate") {
        // As a parser that believes a forged size: takes memory until something stops it.
        platform::limitOwnMemory(256ull << 20);
        for (int i = 0; i < 16; ++i) {
            const size_t size = size_t(256) << 20;
            char *p = static_cast<char *>(std::malloc(size));
            std::memset(p, 1, size); // no check, as the library does not check either
        }
        start();
        end();
    } else if (mode == "garbage") {
        for (int i = 0; i < 4096; ++i)
            u8(unsigned(std::rand()));
    } else if (mode == "truncated") {
        start();
        u8('T');
        u32(1);
        std::fflush(stdout);
    } else if (mode == "disorder") {
        start();
        text('T', 2, 1, "b");
        text('T', 1, 1, "a");
        end();
    } else if (mode == "trailing") {
        start();
        end();
        u8('T');
        std::fflush(stdout);
    } else if (mode == "exitcode") {
        start();
        end();
        return 3;
    } else if (mode == "noisy") {
        // Much on standard error must not stall the reading.
        std::string line(1000, 'x');
        for (int i = 0; i < 2000; ++i)
            std::fprintf(stderr, "%s\n", line.c_str());
        start();
        if (sheet) text('T', 1, 1, "a");
        end();
    } else if (mode == "flood") {
        start();
        if (sheet) {
            for (unsigned r = 1; r <= cellstream::maxRows; ++r)
                for (unsigned c = 1; c <= cellstream::maxColumns; ++c)
                    text('T', r, c, "x");
        }
        end();
    } else {
        return 64;
    }
    return 0;
}

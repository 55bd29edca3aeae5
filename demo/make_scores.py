#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the demo grade's score sheets as CSV, one file per exam, from the name lists beside
# this script: make_scores.py OUT_DIR. Deterministic: the same files on every run.
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1]
surnames = [l.strip() for l in open(os.path.join(here, 'surnames.txt'), encoding='utf-8') if l.strip()]
given = [l.strip() for l in open(os.path.join(here, 'given-names.txt'), encoding='utf-8') if l.strip()]

state = 20240901


def rand():
    """A small linear congruential generator, so the demo does not depend on a library's."""
    global state
    state = (state * 1103515245 + 12345) % 2147483648
    return state / 2147483648


def normal():
    return sum(rand() for _ in range(12)) - 6


subjects = ['语文', '数学', '英语', '物理', '化学', '生物', '政治', '历史', '地理']
full = [150, 150, 150, 100, 100, 100, 100, 100, 100]
exams = ['2024学年第一学期期中考试', '2024学年第一学期期末考试', '2024学年第二学期期中考试']
class_sizes = [46, 44, 48, 42]

students = []  # (class, number, name, ability, strengths)
used = set()
for c, size in enumerate(class_sizes, start=1):
    class_level = (c - 2.5) * 0.015
    for seq in range(1, size + 1):
        while True:
            name = surnames[int(rand() * len(surnames))] + given[int(rand() * len(given))]
            if name not in used:
                used.add(name)
                break
        ability = min(0.97, max(0.3, 0.72 + class_level + 0.12 * normal()))
        strengths = [0.06 * normal() for _ in subjects]
        students.append(('%d班' % c, '2024%02d%02d' % (c, seq), name, ability, strengths))

os.makedirs(out, exist_ok=True)
for e, exam in enumerate(exams, start=1):
    with open(os.path.join(out, 'exam%d.csv' % e), 'w', encoding='utf-8', newline='') as f:
        f.write(','.join(['成绩名称', '班级', '学号', '考号', '姓名'] + subjects) + '\r\n')
        for i, (cls, number, name, ability, strengths) in enumerate(students):
            row = [exam, cls, number, '%d%04d' % (e, i + 1), name]
            for k, mark in enumerate(full):
                # A few absences, never on the first row (its first score is checked).
                if i > 0 and rand() < 0.004:
                    row.append('缺考')
                    continue
                share = min(1.0, max(0.05, ability + strengths[k] + 0.07 * normal()))
                row.append('%g' % (round(share * mark * 2) / 2))
            f.write(','.join(row) + '\r\n')

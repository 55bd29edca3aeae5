#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes a score workbook for the import benchmark: make_workbooks.py OUT.xls ROWS
# (.xls through xlwt; the .xlsx one is written by bench_import itself through libxlsxwriter).
import random
import sys

import xlwt

out, rows = sys.argv[1], int(sys.argv[2])
subjects = ['语文', '数学', '英语', '物理', '化学', '生物', '政治', '历史', '地理']
surnames = '赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜'
given = '伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红'
rnd = random.Random(20240601)
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('成绩')
for j, h in enumerate(['成绩名称', '班级', '学号', '考号', '姓名'] + subjects):
    ws.write(0, j, h)
for i in range(rows):
    r = i + 1
    ws.write(r, 0, '2024学年第一学期期中考试')
    ws.write(r, 1, '%d班' % (i // 50 + 1))
    ws.write(r, 2, '%06d' % (i + 1))
    ws.write(r, 3, 2024000000 + i)
    ws.write(r, 4, rnd.choice(surnames) + rnd.choice(given) + rnd.choice(given))
    for k in range(len(subjects)):
        ws.write(r, 5 + k, rnd.randint(0, 300) / 2)
wb.save(out)

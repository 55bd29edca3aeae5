#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the score template workbook that the help asks users to follow:
# make_template.py OUT.xlsx (python3-xlsxwriter).
import sys

import xlsxwriter

wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet('成绩')
bold = wb.add_format({'bold': True})
header = ['成绩名称', '班级', '学号', '考号', '姓名', '语文', '数学', '英语', '物理', '化学', '生物', '政治', '历史', '地理']
ws.write_row(0, 0, header, bold)
ws.write_row(1, 0, ['2024学年第一学期期中考试', '1班', '20240101', '10001', '王子涵'])
ws.write_row(1, 5, [128, 135.5, 120, 88, 91, 85, 90, 79, 83])
ws.set_column(0, 0, 26)
ws.set_column(1, 4, 11)
wb.close()

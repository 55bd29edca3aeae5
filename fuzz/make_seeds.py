#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpora of the fuzz targets: make_seeds.py OUTDIR
# OUTDIR/<target>/ receives a few small, valid and nearly valid inputs each (python3-xlsxwriter
# and python3-xlwt for the workbooks; the rest by hand).
import io
import os
import struct
import sys
import zipfile

import xlsxwriter
import xlwt

out = sys.argv[1]
HEADER = ['成绩名称', '班级', '学号', '考号', '姓名', '语文', '数学']
ROWS = [['期中', '1班', '01', 1001, '张三', 98, 95.5], ['期中', '2班', '02', 1002, '李四', '缺考', 60]]


def folder(target):
    path = os.path.join(out, target)
    os.makedirs(path, exist_ok=True)
    return path


def write(target, name, data):
    with open(os.path.join(folder(target), name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('utf-8'))


# .xlsx: as Excel-like writers make them, and a package written part by part.
for name, sheets, options in [('scores.xlsx', 1, {}), ('two_sheets.xlsx', 2, {'strings_to_numbers': False}),
                              ('inline.xlsx', 1, {'constant_memory': True})]:
    buffer = io.BytesIO()
    wb = xlsxwriter.Workbook(buffer, dict(options, in_memory=True))
    for s in range(sheets):
        ws = wb.add_worksheet('成绩%d' % (s + 1))
        ws.write_row(0, 0, HEADER)
        for i, row in enumerate(ROWS):
            ws.write_row(i + 1, 0, row)
        ws.write_formula(3, 5, '=F2+F3', None, 98)
        ws.write_boolean(3, 6, True)
    wb.close()
    write('fuzz_xlsx', name, buffer.getvalue())

buffer = io.BytesIO()
with zipfile.ZipFile(buffer, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', '<Types/>')
    z.writestr('_rels/.rels', '<Relationships><Relationship Id="r1" Type="x/officeDocument" '
                              'Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', '<workbook xmlns:r="r"><sheets><sheet name="S" r:id="r1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="r1" Type="x/worksheet" '
                                             'Target="worksheets/sheet1.xml"/><Relationship Id="r2" '
                                             'Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    z.writestr('xl/sharedStrings.xml', '<sst><si><t>成绩名称</t></si><si><r><t>班</t></r><r><t>级</t></r>'
                                       '<rPh><t>ban</t></rPh></si></sst>')
    z.writestr('xl/worksheets/sheet1.xml',
               '<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>'
               '<c t="inlineStr"><is><t>a_x000D_b</t></is></c></row><row><c><v>1E+2</v></c><c t="d"><v>2024-01-02'
               '</v></c><c t="e"><v>#N/A</v></c><c t="str"><f>A1</f><v>x</v></c></row></sheetData></worksheet>')
write('fuzz_xlsx', 'by_hand.xlsx', buffer.getvalue())

# Sheet and shared-string parts for the scanner against expat: two bytes of options (chunk size,
# when the sink stops), then the part. The parts of the workbooks above, and the forms other
# writers use.
for name in ('scores.xlsx', 'inline.xlsx', 'by_hand.xlsx'):
    with zipfile.ZipFile(os.path.join(folder('fuzz_xlsx'), name)) as z:
        for part in z.namelist():
            if part.startswith('xl/worksheets/') or part == 'xl/sharedStrings.xml':
                data = z.read(part)
                for options in (b'\x00\x00', b'\x02\x03', b'\x06\x00'):
                    write('fuzz_xlsxscan', '%s_%s_%d' % (name, os.path.basename(part), options[0]), options + data)
write('fuzz_xlsxscan', 'forms', b'\x01\x00\xef\xbb\xbf<?xml version=\'1.0\' encoding="utf-8"?>\r\n<!-- c --><?pi x?>'
      b'<x:worksheet xmlns:x="m"><x:sheetData><x:row r="2" spans=\'1:3\'><x:c t="s" r="A2"><x:v>0</x:v></x:c>'
      b'<x:c r="B2" t="inlineStr"><x:is><x:r><x:t xml:space="preserve"> a&amp;b&#x4E2D;&#25991;</x:t></x:r>'
      b'<x:rPh><x:t>p</x:t></x:rPh></x:is></x:c><x:c r="C2"/><x:c r="D2"><x:v><![CDATA[1\r\n2]]></x:v></x:c>'
      b'</x:row></x:sheetData></x:worksheet>\n')

# .ods: as LibreOffice writes it (repeated rows and columns, spans, covered cells, formulas with
# and without values, paragraphs, annotations), and forms at the bounds.
ODS_HEAD = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
            'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0">'
            '<office:body><office:spreadsheet>')
ODS_TAIL = '</office:spreadsheet></office:body></office:document-content>'


def ods(name, tables, manifest='<manifest:manifest xmlns:manifest="m"/>'):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
        z.writestr('content.xml', ODS_HEAD + tables + ODS_TAIL)
        z.writestr('META-INF/manifest.xml', manifest)
    write('fuzz_ods', name, buffer.getvalue())


def ods_cell(v):
    if isinstance(v, (int, float)):
        return '<table:table-cell office:value-type="float" office:value="%s"><text:p>%s</text:p></table:table-cell>' % (v, v)
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % v


rows = ''.join('<table:table-row>%s</table:table-row>' % ''.join(ods_cell(v) for v in row) for row in [HEADER] + ROWS)
ods('scores.ods', '<table:table table:name="成绩"><table:table-column table:number-columns-repeated="7"/>%s'
                  '<table:table-row table:number-rows-repeated="1048573"><table:table-cell '
                  'table:number-columns-repeated="1024"/></table:table-row></table:table>' % rows)
ods('shapes.ods', '<table:table table:name="一"><table:table-row><table:table-cell table:number-rows-spanned="2" '
                  'table:number-columns-spanned="2" office:value-type="string"><text:p>期中</text:p><text:p>b<text:s '
                  'text:c="3"/><text:tab/><text:line-break/></text:p><office:annotation><text:p>x</text:p>'
                  '</office:annotation></table:table-cell><table:covered-table-cell/><table:table-cell '
                  'table:formula="of:=1+1" office:value-type="float" office:value="2"/><table:table-cell '
                  'table:formula="of:=A1"/><table:table-cell table:formula="of:=1/0" office:value-type="float" '
                  'office:value="0" calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell></table:table-row>'
                  '<table:table-header-rows><table:table-row table:number-rows-repeated="3"><table:covered-table-cell '
                  'table:number-columns-repeated="2"/><table:table-cell table:number-columns-repeated="3" '
                  'office:value-type="percentage" office:value="0.5"/><table:table-cell office:value-type="boolean" '
                  'office:boolean-value="true"/><table:table-cell office:value-type="string" office:string-value="s"/>'
                  '</table:table-row></table:table-header-rows></table:table><table:table table:name="二"/>')
ods('encrypted.ods', '<table:table table:name="S"/>',
    '<manifest:manifest xmlns:manifest="m"><manifest:encryption-data/></manifest:manifest>')

# .xls through xlwt: one sheet, several sheets, a date; the cell stream of the reader program.
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('成绩')
for j, h in enumerate(HEADER):
    ws.write(0, j, h)
for i, row in enumerate(ROWS):
    for j, v in enumerate(row):
        ws.write(i + 1, j, v)
buffer = io.BytesIO()
wb.save(buffer)
write('fuzz_xls', 'scores.xls', buffer.getvalue())
wb = xlwt.Workbook(encoding='utf-8')
for s in ('一', '二', '三'):
    ws = wb.add_sheet(s)
    ws.write(0, 0, s)
    ws.write(1, 0, 1.5)
buffer = io.BytesIO()
wb.save(buffer)
write('fuzz_xls', 'three_sheets.xls', buffer.getvalue())
# The fixtures with formula results and merged cells written record by record, for the reader
# program and for its reading of the records (the first byte: sheet 0 of one).
fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'fixtures', 'import')
for name in ('formulas.xls', 'merged.xls', 'no_results.xls', 'scores.xls'):
    with open(os.path.join(fixtures, name), 'rb') as f:
        data = f.read()
    write('fuzz_xls', name, data)
    write('fuzz_xlsrecords', name, b'\x00' + data)


def stream(*records):
    return b'MQXLS2\n' + b''.join(records)


def sheets(*names):
    data = b'S\x00' + struct.pack('<H', len(names))
    for n in names:
        b = n.encode('utf-8')
        data += struct.pack('<H', len(b)) + b
    return data


def text(row, column, t, tag=b'T'):
    b = t.encode('utf-8')
    return tag + struct.pack('<IHI', row, column, len(b)) + b


def number(row, column, v):
    return b'N' + struct.pack('<IHd', row, column, v)


write('fuzz_cellstream', 'names', stream(sheets('成绩', 'Sheet2'), b'E\x00'))
write('fuzz_cellstream', 'cells', stream(sheets('成绩'), text(1, 1, '成绩名称'), number(2, 1, 95.5),
                                         text(2, 2, '2024-01-02 08:00:00', b'D'), b'P' + struct.pack('<II', 2, 2),
                                         b'E\x00'))
write('fuzz_cellstream', 'damaged', stream(b'E\x03'))
write('fuzz_cellstream', 'formulas_merges', stream(sheets('成绩'), b'M' + struct.pack('<IHIH', 1, 1, 4, 1),
                                                   text(1, 1, '=A1', b'U'), b'U' + struct.pack('<IHI', 1, 2, 0),
                                                   number(2, 1, 2.0240101010101e17), b'E\x00'))

# .csv: UTF-8 with and without a mark, GBK, quotes and line breaks inside them, tabs.
csv = '成绩名称,班级,学号,考号,姓名,语文\r\n期中,1班,01,1001,张三,98\r\n"期中",2班,02,1002,"李""四"",\n",缺考\r\n'
write('fuzz_csv', 'utf8.csv', csv)
write('fuzz_csv', 'bom.csv', b'\xef\xbb\xbf' + csv.encode('utf-8'))
write('fuzz_csv', 'gbk.csv', csv.encode('gb18030'))
write('fuzz_csv', 'tabs.csv', csv.replace(',', '\t'))
write('fuzz_csv', 'utf16.csv', b'\xff\xfe' + csv.encode('utf-16-le'))

# Lssj.ini: as the program writes it, with a line in another code page and one in none.
ini = ('[一年级.mdb满分值]\n1=150\n2=150\n3=100\n4=400\n5=300\n[一年级.mdb主总科目]\n1=语文\n主总科目=语文\'数学\'\n'
       '[系统设置]\n默认管理员密码=60917\n')
write('fuzz_ini', 'lssj.ini', ini)
write('fuzz_ini', 'mixed.ini', ini.encode('utf-8') + '[二年级.mdb满分值]\n1=一百\n'.encode('gb18030') + b'2=\xff\xfe\n')
write('fuzz_ini', 'print.ini', '\ufeff[高级表格打印]\r\n标题=期中考试成绩汇总窗口\r\n打印字段=1,1,0\r\n保存配置=真\r\n')

# The announcement page: with both markers, in GBK, without markers, an address.
page = '<html>===文件头首===V4.1===文件末尾===<p>===公告头首===新学期快乐===公告末尾===</p></html>'
write('fuzz_announcement', 'page.html', page)
write('fuzz_announcement', 'gbk.html', page.encode('gb18030'))
write('fuzz_announcement', 'address', 'https://example.org:8443/marqivo/notice.html?x=1')

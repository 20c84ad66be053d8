// Writes the Excel 97 workbooks the SKU barcode import tests read. Run with the npm package
// "xlsx" installed:  node make_skubarcode_sheets.js  (in this folder). The .xls files are kept in
// the repository, so the tests need no node.
const XLSX = require('xlsx');

// freexl reads a workbook stream only from regular sectors, so every workbook carries a filler
// sheet that takes the stream past the 4096 bytes below which it would go to the mini stream.
function filler() {
    const rows = [['备注']];
    for (let i = 0; i < 300; ++i)
        rows.push(['filler row ' + i]);
    return rows;
}

function write(file, sheets) {
    const wb = XLSX.utils.book_new();
    sheets.push(['填充', filler()]);
    for (const [name, rows] of sheets)
        XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet(rows), name);
    XLSX.writeFile(wb, file, {bookType: 'biff8'});
}

// First sheet: titles in another order than the export's, optional columns present; rows that
// resolve, a colour outside the goods' group, an unknown goods, a quote and a percent sign in the
// code, empty required cells (left out: freexl refuses a workbook with an empty text cell), a
// numeric barcode cell. The second sheet must be ignored.
write('skubarcodes.xls', [
    ['条码', [
        ['条形码', '商品编号', '商品名称', '颜色编号', '颜色名称', '尺码编号', '尺码名称'],
        ['690001', 'K1', '衬衫', '01', '红', '38', '38码'],
        [690002, 'K1', '衬衫', '02', '蓝', '39', '39码'],
        ['690003', 'K1', '衬衫', '03', '绿', '38', '38码'],
        ['690004', 'NOPE', null, '01', '红', '38', '38码'],
        ['690005', "K'1%", null, '01', '红', '38', '38码'],
        [null, 'K1', '衬衫', '01', '红', '38', '38码'],
        ['690007', 'K1', '衬衫', null, null, '38', '38码'],
        ['690008', 'K2', '裤子', null, '通用色', null, '通用码'],
    ]],
    ['另一页', [
        ['商品编号', '颜色名称', '尺码名称', '条形码'],
        ['K1', '红', '38码', 'WRONGSHEET'],
    ]],
]);

// Only the required titles, with the barcode column missing.
write('skubarcodes_nobarcode.xls', [
    ['Sheet1', [
        ['商品编号', '颜色名称', '尺码名称'],
        ['K1', '红', '38码'],
    ]],
]);

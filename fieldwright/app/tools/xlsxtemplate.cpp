// Writes the spreadsheet form of an import template: one sheet holding the
// cells of the CSV template, as an OOXML workbook in a zip archive.
// Usage: xlsxtemplate <template.csv> <template.xlsx>

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Returns one vector of cells per non-blank line. Quotes have no special meaning here: each comma
// splits, so a template cell cannot hold a comma. ok reports whether the file opened; an empty
// file gives ok with no rows.
Rows readCsv(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    Rows rows;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves the '\r' of a CRLF ending in place. It goes before the blank test, so
        // a line holding just "\r" counts as blank too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream split(line);
        while (std::getline(split, cell, ','))
            cells.push_back(cell);
        // getline yields no piece after a final comma: "a,b," splits into "a" and "b", and this
        // adds the empty third cell. back() needs the blank-line check above.
        if (line.back() == ',')
            cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// Works in a single pass over the input, so the '&' of an inserted entity is not escaped again:
// "a<b&c" becomes "a&lt;b&amp;c".
std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string columnName(std::size_t index)
{
    std::string name;
    // Base 26 without a zero digit, last letter first, hence the n - 1. Index 25 has n = 26 and
    // gives "Z"; index 27 has n = 28, gives 'B', then n = 1 gives 'A': "AB".
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), char('A' + (n - 1) % 26));
    return name;
}

std::string sheetXml(const Rows& rows)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string row = std::to_string(r + 1);
        xml += "<row r=\"" + row + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // An empty cell is left out, but c still advances, so its neighbours keep their
            // columns: "a,,c" in the first row writes A1 and C1.
            if (rows[r][c].empty())
                continue;
            // Inline strings hold the text in the sheet itself, so the package needs no shared
            // strings part.
            xml += "<c r=\"" + columnName(c) + row + "\" t=\"inlineStr\"><is><t>" + escaped(rows[r][c]) +
                   "</t></is></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>\n";
    return xml;
}

// The part names here, less the leading slash, must match the entry names main passes to addPart.
const char* const kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "</Types>\n";

const char* const kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>\n";

// r:id="rId1" is looked up in kWorkbookRels, so the two ids must change together.
const char* const kWorkbook =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Import\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "</workbook>\n";

// The target is relative to the xl folder that holds the workbook.
const char* const kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "</Relationships>\n";

bool addPart(zipFile zip, const char* name, const std::string& data)
{
    // A fixed date keeps the shipped file the same from build to build.
    zip_fileinfo info{};
    // tm_mon stays 0, which is January, as zip months count from 0 while days count from 1.
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    if (zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION) !=
        ZIP_OK)
        return false;
    const bool written = zipWriteInFileInZip(zip, data.data(), unsigned(data.size())) == ZIP_OK;
    // The entry is closed even when the write failed; either failure makes the result false.
    return zipCloseFileInZip(zip) == ZIP_OK && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: xlsxtemplate <template.csv> <template.xlsx>\n");
        return 2;
    }
    bool ok = false;
    // Reading comes before zipOpen, so an unreadable CSV leaves an existing output file untouched.
    const Rows rows = readCsv(argv[1], ok);
    if (!ok) {
        std::fprintf(stderr, "xlsxtemplate: cannot read %s\n", argv[1]);
        return 1;
    }
    zipFile zip = zipOpen(argv[2], APPEND_STATUS_CREATE);
    if (!zip) {
        std::fprintf(stderr, "xlsxtemplate: cannot create %s\n", argv[2]);
        return 1;
    }
    const bool parts = addPart(zip, "[Content_Types].xml", kContentTypes) && addPart(zip, "_rels/.rels", kRootRels) &&
                       addPart(zip, "xl/workbook.xml", kWorkbook) &&
                       addPart(zip, "xl/_rels/workbook.xml.rels", kWorkbookRels) &&
                       addPart(zip, "xl/worksheets/sheet1.xml", sheetXml(rows));
    // zipClose stands first so that it runs even when a part failed; the file must be closed
    // before remove can delete it on Windows.
    if (zipClose(zip, nullptr) != ZIP_OK || !parts) {
        std::fprintf(stderr, "xlsxtemplate: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}

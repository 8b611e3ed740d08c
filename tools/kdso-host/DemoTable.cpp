/*
 * Collects rows of text and lays them out in aligned columns. Lines first finds the widest cell of
 * each column, then pads the cells to it, so rows may be added in any number before it is called.
 */
#include "DemoTable.h"

#include <algorithm>

DemoTable::DemoTable(std::vector<std::size_t> rightAligned)
    : m_rightAligned(std::move(rightAligned)) {}

void DemoTable::Add(std::vector<std::string> cells) {
    m_rows.push_back(std::move(cells));
}

std::vector<std::string> DemoTable::Lines() const {
    std::vector<std::size_t> widths;
    for (const std::vector<std::string> &row : m_rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Rows may differ in length; a longer one adds columns.
            if (widths.size() <= i)
                widths.push_back(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    std::vector<std::string> lines;
    for (const std::vector<std::string> &row : m_rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string padding(widths[i] - row[i].size(), ' ');
            const bool right =
                std::find(m_rightAligned.begin(), m_rightAligned.end(), i) != m_rightAligned.end();
            const bool last = i + 1 == row.size();
            // In a column 5 wide, a right-aligned "12" gets three spaces in front. A left-aligned
            // last cell gets no padding.
            line += (i ? "  " : "") + (right ? padding + row[i] : row[i] + (last ? "" : padding));
        }
        lines.push_back(line);
    }
    return lines;
}

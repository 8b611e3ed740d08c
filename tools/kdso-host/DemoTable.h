// Columns as wide as their widest cell, so that long names keep a table aligned.
#pragma once
#include <string>
#include <vector>

class DemoTable {
  public:
    // Columns whose index is listed in rightAligned are aligned to the right (numbers).
    explicit DemoTable(std::vector<std::size_t> rightAligned = {});
    void Add(std::vector<std::string> cells);
    // One line per row, the columns two spaces apart; no trailing blanks.
    std::vector<std::string> Lines() const;

  private:
    std::vector<std::size_t> m_rightAligned;
    std::vector<std::vector<std::string>> m_rows;
};

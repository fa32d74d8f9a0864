#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zelq {

// A file being written under its temporary name.
class FileOutput {
public:
    virtual ~FileOutput() = default;
    // Appends the bytes; false when the system refused them (the tree then names the reason).
    virtual bool Write(const void *data, std::size_t size) = 0;
};

// Fills a file through `output`; returns why it could not, or an empty text.
using ContentProducer = std::function<std::string(FileOutput &output)>;

// The folder <output>/res/ into which files are extracted. Folders are created as needed;
// nothing is ever written outside it, and no existing link below it is followed: a link
// where a folder is needed is an error, and a link where the file goes is replaced by the
// file. Each file is written under a temporary name in its folder and renamed into place,
// so no interrupted run leaves a truncated file under its final name. Nothing is created
// before the first file is stored.
class OutputTree {
public:
    explicit OutputTree(std::filesystem::path outputFolder);
    ~OutputTree();
    OutputTree(const OutputTree &) = delete;
    OutputTree &operator=(const OutputTree &) = delete;

    // Writes the file at `path` (below res/, '/' between parts, already judged safe),
    // replacing an existing file. Returns why it failed, or an empty text.
    std::string Store(std::string_view path, const ContentProducer &produce);

    // True once the output folder or its res folder proved unusable, so no file can be stored.
    bool IsUnusable() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace zelq

/*
 * Packs named byte strings into a zip archive held in memory, and unpacks such an archive again,
 * through libzip sources instead of files on disk. Packing opens an archive over a growing buffer
 * source, closes it to have it written and then reads the finished bytes back from that source.
 * Unpacking first walks the directory to add up the claimed sizes, then reads the entries in a
 * second pass. Pack reports failure by throwing, Unpack by returning false with a reason and no
 * entries.
 */
#include "zip/Archive.h"

#include <zip.h>

#include <memory>

#include "rtl/SysUtils.h"

namespace qorzip {
namespace {

std::string ErrorText(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text ? text : "zip error";
}

struct SourceCloser {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ArchiveDiscarder {
    // Discarding, unlike closing, writes nothing: an exit by exception half way through Pack drops
    // the pending entries.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

std::string Pack(const std::vector<TEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceCloser> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) throw rtl::Exception("创建压缩包失败：" + ErrorText(&error));
    // The archive writes into the buffer source, which must outlive the close.
    zip_source_keep(buffer.get());
    std::unique_ptr<zip_t, ArchiveDiscarder> archive(
        zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        // A failed open takes no reference, so the one added by zip_source_keep is given back
        // here; `buffer` gives back its own.
        zip_source_free(buffer.get());
        throw rtl::Exception("创建压缩包失败：" + ErrorText(&error));
    }
    for (const TEntry& entry : entries) {
        // The last argument 0 leaves the memory with the caller. libzip reads it only during
        // zip_close, so `entries` must stay alive and unchanged until then.
        zip_source_t* data = zip_source_buffer(archive.get(), entry.bytes.data(), entry.bytes.size(), 0);
        if (!data) throw rtl::Exception("压缩文件失败：" + entry.name);
        // A name given twice replaces the earlier entry instead of adding a second one. The
        // archive owns `data` only once the add succeeds, hence the free on failure.
        if (zip_file_add(archive.get(), entry.name.c_str(), data, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(data);
            throw rtl::Exception("压缩文件失败：" + entry.name);
        }
    }
    if (zip_close(archive.get()) < 0)
        throw rtl::Exception("写入压缩包失败：" + ErrorText(zip_get_error(archive.get())));
    // A successful zip_close has already freed the zip_t; without the release the deleter would
    // discard it a second time.
    archive.release();

    std::string bytes;
    if (zip_source_open(buffer.get()) < 0) throw rtl::Exception("读取压缩包失败");
    zip_source_seek(buffer.get(), 0, SEEK_END);
    zip_int64_t size = zip_source_tell(buffer.get());
    zip_source_seek(buffer.get(), 0, SEEK_SET);
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), static_cast<zip_uint64_t>(size));
        if (read != size) {
            zip_source_close(buffer.get());
            throw rtl::Exception("读取压缩包失败");
        }
    }
    zip_source_close(buffer.get());
    return bytes;
}

bool Unpack(const std::string& bytes, std::vector<TEntry>& entries, std::string& error) {
    entries.clear();
    error.clear();
    // Clears what was already unpacked, so a failure at the third entry does not leave the first
    // two with the caller.
    auto refuse = [&](const std::string& why) {
        entries.clear();
        error = why;
        return false;
    };
    zip_error_t zerror;
    zip_error_init(&zerror);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerror);
    if (!source) return refuse(ErrorText(&zerror));
    std::unique_ptr<zip_t, ArchiveDiscarder> archive(
        zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerror));
    if (!archive) {
        zip_source_free(source);
        return refuse("不是有效的压缩包：" + ErrorText(&zerror));
    }
    // What the entries claim, all together, is checked before anything is read.
    zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    uint64_t claimed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) < 0)
            return refuse("读取压缩包目录失败");
        // The single size is tested before the sum, so the addition cannot wrap. Two entries of
        // 300 MiB each pass alone, but the second is refused because 600 MiB exceeds the 512 MiB
        // cap.
        if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > kMaxUnpackedBytes ||
            claimed + stat.size > kMaxUnpackedBytes)
            return refuse(std::string("压缩包内容过大：") + (stat.name ? stat.name : ""));
        claimed += stat.size;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) < 0)
            return refuse("读取压缩包目录失败");
        std::string name = stat.name ? stat.name : "";
        if (!name.empty() && name.back() == '/') continue;
        // Read in chunks up to the size it claims: a package never takes more memory than the
        // cap, and one whose real size differs is refused.
        std::unique_ptr<zip_file_t, FileCloser> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!file) return refuse("解压文件失败：" + name);
        TEntry entry{name, {}};
        char chunk[64 * 1024];
        for (;;) {
            const zip_int64_t read = zip_fread(file.get(), chunk, sizeof chunk);
            if (read < 0) return refuse("解压文件失败：" + name);
            if (read == 0) break;
            // Tested before the append, so the content never grows past its claim.
            if (entry.bytes.size() + static_cast<size_t>(read) > stat.size)
                return refuse("解压文件失败：" + name + "的实际大小与记录不符");
            entry.bytes.append(chunk, static_cast<size_t>(read));
        }
        // Catches the opposite case, data that ends early: 8 bytes read for a claim of 10 is
        // refused.
        if (entry.bytes.size() != stat.size) return refuse("解压文件失败：" + name + "的实际大小与记录不符");
        entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace qorzip

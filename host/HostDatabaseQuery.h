// Queries of the host database. A query reads every row when it opens, so RecordCount is
// exact and the statement goes back to the cache at once; its fields are cursors on the
// current row, kept for the query's life as the columns of a data set are.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostDatabase.h"

namespace host {

// The rows of one opened query: cells row by row, texts in one buffer.
struct TResultSet {
    enum class Type : uint8_t { Null, Integer, Float, Text };
    struct Cell {
        Type type = Type::Null;
        union {
            int64_t i;
            double f;
            struct {
                uint32_t offset;
                uint32_t length;
            } s;
        };
        Cell() : i(0) {}
    };

    // The bytes of the texts, one after the other. Grown by doubling, without the zeroing or the
    // library call per text of a std::string: most texts are codes and dates a few bytes long.
    class TTexts {
    public:
        using value_type = char;
        TTexts() = default;
        TTexts(TTexts&& other) noexcept { swap(other); }
        TTexts& operator=(TTexts&& other) noexcept {
            TTexts moved(std::move(other));
            swap(moved);
            return *this;
        }
        size_t size() const { return size_; }
        size_t capacity() const { return capacity_; }
        void clear() { size_ = 0; }
        void swap(TTexts& other) noexcept {
            std::swap(bytes_, other.bytes_);
            std::swap(size_, other.size_);
            std::swap(capacity_, other.capacity_);
        }
        std::string_view View() const { return std::string_view(bytes_.get(), size_); }
        void Append(const char* bytes, size_t length) {
            if (capacity_ - size_ < length) Grow(length);
            CopyBytes(bytes_.get() + size_, bytes, length);
            size_ += length;
        }

    private:
        // n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as two words that may overlap.
        template <class Word> static void CopyEnds(char* to, const char* from, size_t n) {
            Word head, tail;
            std::memcpy(&head, from, sizeof head);
            std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
            std::memcpy(to, &head, sizeof head);
            std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
        }
        static void CopyBytes(char* to, const char* from, size_t n) {
            if (n > 16) {
                std::memcpy(to, from, n);
            } else if (n >= 8) {
                CopyEnds<uint64_t>(to, from, n);
            } else if (n >= 4) {
                CopyEnds<uint32_t>(to, from, n);
            } else if (n > 0) {
                to[0] = from[0];
                to[n / 2] = from[n / 2];
                to[n - 1] = from[n - 1];
            }
        }
        void Grow(size_t length);

        std::unique_ptr<char[]> bytes_;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };

    std::vector<WideString> names;
    // The cells row by row: their kinds, and their values (the bits of Cell's union) apart, 9
    // bytes a cell where a Cell takes 16: at 100,000 rows a result no longer fits the caches.
    std::vector<Type> types;
    std::vector<uint64_t> values;
    TTexts texts;
    int32_t rows = 0;
    int32_t current = 0;
    // Counts the clears: the names change only after one.
    uint64_t cleared = 0;

    size_t Columns() const { return names.size(); }
    // The cell of the current row; a null one past the last row or outside the columns.
    Cell At(size_t column) const {
        Cell cell;
        if (current >= rows || column >= names.size()) return cell;
        const size_t k = static_cast<size_t>(current) * names.size() + column;
        cell.type = types[k];
        std::memcpy(&cell.i, &values[k], sizeof cell.i);
        return cell;
    }
    void Add(const Cell& cell) {
        uint64_t bits;
        std::memcpy(&bits, &cell.i, sizeof bits);
        types.push_back(cell.type);
        values.push_back(bits);
    }
    std::string_view TextOf(const Cell& c) const { return texts.View().substr(c.s.offset, c.s.length); }
    void Clear();

    TResultSet() = default;
    TResultSet(const TResultSet&) = delete;
    TResultSet& operator=(const TResultSet&) = delete;
    // Hands its buffers on to the next query of the thread.
    ~TResultSet();
    // Takes the buffers that an earlier query left.
    void ReuseSpareBuffers();
};

// A field is handed out on every FieldByName of every row, and lives on the one thread that
// uses the connection (it runs without a mutex), so its count is a plain one: a locked
// increment and decrement per call would cost more than reading the value.
class TDBField final : public IDBField {
public:
    TDBField(std::shared_ptr<TResultSet> rows, size_t column) : rows_(std::move(rows)), column_(column) {}
    TDBField(const TDBField&) = delete;
    TDBField& operator=(const TDBField&) = delete;
    com::HRESULT STDCALL QueryInterface(const com::TGUID& iid, void** obj) override {
        return com::QueryInterfaces<IDBField>(this, iid, obj);
    }
    int32_t STDCALL _AddRef() override { return ++refCount_; }
    int32_t STDCALL _Release() override {
        int32_t n = --refCount_;
        if (n == 0) delete this;
        return n;
    }
    rtl::Currency STDCALL AsCurrency() override;
    rtl::TDateTime STDCALL AsDateTime() override;
    double STDCALL AsFloat() override;
    int32_t STDCALL AsInteger() override;
    void STDCALL AsString(WideString& text) override;
    std::string STDCALL AsUtf8Text() override;
    void STDCALL GetLastError(WideString& text) override;

private:
    ~TDBField() = default;
    // The value of the read, or 0 with the reason kept for GetLastError.
    template <class T, class Read> T Reading(Read read);

    std::shared_ptr<TResultSet> rows_;
    size_t column_;
    int32_t refCount_ = 0;
    std::string lastError_;
};

class TDBFields : public com::Implements<IDBFields> {
public:
    explicit TDBFields(std::shared_ptr<TResultSet> rows) : rows_(std::move(rows)) {}
    void STDCALL GetField(int32_t index, IDBField** field) override;
    void STDCALL FieldByName(const WideString& name, IDBField** field) override;

private:
    // Hands out a new reference to the field of the column, or nil.
    void GiveField(size_t column, IDBField** field);
    // The walk through the result's names, when the remembered guess does not hold: apart, so
    // that a guess that holds costs no more than its comparison.
    [[gnu::noinline]] void Search(const WideString& name, IDBField** field);

    std::shared_ptr<TResultSet> rows_;
    std::vector<com::ComPtr<TDBField>> fields_;
    size_t nextGuess_ = 0; // loaders ask for the columns in the same order on every row
    // The columns asked for by name since the result was last cleared (nil field: not yet),
    // so that a guess that holds costs a comparison and no walk through the result.
    // A short name is kept here too, so that the comparison reads this entry only.
    static constexpr size_t kShortName = 20; // an entry of 64 bytes
    struct TAsked {
        TDBField* field = nullptr;
        size_t size = 0;
        const char16_t* name = nullptr; // the result's own, for a longer name
        char16_t chars[kShortName] = {};
    };
    std::vector<TAsked> asked_;
    uint64_t askedSince_ = 0;
};

class TDBQuery : public com::Implements<IDBQuery> {
public:
    explicit TDBQuery(com::ComPtr<THostDatabase> db) : db_(std::move(db)) {}
    void STDCALL GetLastError(WideString& text) override;
    int32_t STDCALL RecordCount() override { return rows_->rows; }
    void STDCALL GetFields(IDBFields** fields) override;
    void STDCALL SetSQL(const WideString& sql) override;
    bool STDCALL Open() override;
    bool STDCALL OpenSQL(const WideString& sql) override;
    bool STDCALL Eof() override { return rows_->current >= rows_->rows; }
    void STDCALL First() override { rows_->current = 0; }
    void STDCALL Next() override {
        if (rows_->current < rows_->rows) ++rows_->current;
    }

private:
    bool Run(std::string& error);
    bool ReadRows(sqlite3_stmt* stmt, std::string& error);

    com::ComPtr<THostDatabase> db_;
    std::string sql_;
    std::string lastError_;
    std::shared_ptr<TResultSet> rows_ = std::make_shared<TResultSet>();
    com::ComPtr<TDBFields> fields_;
};

} // namespace host

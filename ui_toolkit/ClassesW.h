// Wide-string lists and a file stream with a wide name: the class library's string list
// for UTF-16 texts, with its sorting, duplicates, text form and UTF-16 files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/Streams.h"
#include "rtl/WideString.h"

// Raised for an index out of range, for a refused duplicate and for edits a sorted list does not
// allow.
class EStringListErrorW : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// What Add does with a string a sorted list already holds: return the existing index, insert it as
// well, or raise. Unsorted lists do not consult it in Add.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

// Owns its descriptor from construction to destruction.
class TFileStreamW : public rtl::TStream {
public:
    // Mode $FFFF creates the file, any other opens it (FileOpenW's modes); failures raise
    // EFCreateError or EFOpenError with the expanded name and the system's text.
    TFileStreamW(const rtl::WideString& fileName, uint16_t mode);
    ~TFileStreamW() override;
    // A copy would share the descriptor, and both destructors would close it.
    TFileStreamW(const TFileStreamW&) = delete;
    TFileStreamW& operator=(const TFileStreamW&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    // Lends the descriptor; the stream still closes it, so callers must not.
    int32_t Handle() const { return handle_; }

private:
    int32_t handle_ = -1;
};

// Abstract list. A descendant must supply Count, Get, Insert, Delete and Clear; the other
// operations are built on them and may be overridden where storage allows something faster.
class TStringsW {
public:
    virtual ~TStringsW() = default;

    virtual int32_t Count() const = 0;
    virtual rtl::WideString Get(int32_t index) const = 0;
    virtual void Put(int32_t index, const rtl::WideString& s);
    // By default objects are not kept: reading gives null and storing does nothing, so a
    // descendant that holds them overrides both.
    virtual void* GetObject(int32_t) const { return nullptr; }
    virtual void PutObject(int32_t, void*) {}
    virtual void Insert(int32_t index, const rtl::WideString& s) = 0;
    virtual void InsertObject(int32_t index, const rtl::WideString& s, void* object);
    virtual void Delete(int32_t index) = 0;
    virtual void Clear() = 0;
    // Returns the index where the string ended up, which need not be the last one in a descendant
    // that sorts.
    virtual int32_t Add(const rtl::WideString& s);
    int32_t AddObject(const rtl::WideString& s, void* object);
    virtual int32_t IndexOf(const rtl::WideString& s) const;
    // Looks only at strings that contain the separator and returns -1 when no name matches.
    int32_t IndexOfName(const rtl::WideString& name) const;
    rtl::WideString Names(int32_t index) const;
    rtl::WideString Values(const rtl::WideString& name) const;
    virtual void Exchange(int32_t a, int32_t b);
    virtual void Move(int32_t from, int32_t to);
    // Appends the strings with their objects inside one update block.
    void AddStrings(const TStringsW& other);
    // Replaces the content and takes over the separator; sorting, duplicates and case settings of
    // this list stay as they are.
    void Assign(const TStringsW& other);
    bool Equals(const TStringsW& other) const;
    rtl::WideString operator[](int32_t index) const { return Get(index); }

    // Every string followed by CR LF.
    rtl::WideString Text() const;
    // Breaks at CR, LF, CR LF and U+2028; a null character ends the text.
    virtual void SetText(const rtl::WideString& text);
    void SaveToStream(rtl::TStream& stream) const;
    // Reads from the current position to the end of the stream and replaces the content.
    void LoadFromStream(rtl::TStream& stream);
    void SaveToFile(const rtl::WideString& fileName) const;
    void LoadFromFile(const rtl::WideString& fileName);

    // Calls may nest; only the outermost pair reaches SetUpdateState.
    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return updateCount_; }
    char16_t NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(char16_t c) {
        nameValueSeparator_ = c;
        separatorSet_ = true;
    }

protected:
    // Decides equality for IndexOf and IndexOfName; the base version respects case.
    virtual int32_t CompareStrings(const rtl::WideString& a, const rtl::WideString& b) const;
    virtual void SetUpdateState(bool) {}
    void Error(const std::string& message, int32_t index) const;

private:
    // Depth of open update blocks, 0 when none is open.
    int32_t updateCount_ = 0;
    char16_t nameValueSeparator_ = u'=';
    bool separatorSet_ = false;
};

// Keeps strings and objects in one vector. While sorted, strings come in through Add, and Insert
// and Put raise.
class TStringListW : public TStringsW {
public:
    int32_t Count() const override { return static_cast<int32_t>(items_.size()); }
    // The list's own growth figure, which returns to 0 on Clear; the vector may hold more memory.
    int32_t Capacity() const { return capacity_; }
    rtl::WideString Get(int32_t index) const override;
    void Put(int32_t index, const rtl::WideString& s) override;
    void* GetObject(int32_t index) const override;
    void PutObject(int32_t index, void* object) override;
    void Insert(int32_t index, const rtl::WideString& s) override;
    void InsertObject(int32_t index, const rtl::WideString& s, void* object) override;
    void Delete(int32_t index) override;
    void Clear() override;
    int32_t Add(const rtl::WideString& s) override;
    int32_t IndexOf(const rtl::WideString& s) const override;
    void Exchange(int32_t a, int32_t b) override;
    // Bisection over a sorted list; index is where s is or would go.
    bool Find(const rtl::WideString& s, int32_t& index) const;
    // Sorts once without marking the list sorted, so later additions go to the end again.
    void Sort();
    // The strings only (for loops that read many).
    const rtl::WideString& StringAt(int32_t index) const { return items_[static_cast<size_t>(index)].text; }

    bool Sorted() const { return sorted_; }
    // Turning it on sorts the present strings; turning it off keeps their order and allows Insert
    // and Put again.
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    // Affects later calls only; duplicates already in the list stay.
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value);

    // Called after an edit outside an update block, or once when the outermost block ends. An
    // unset handler is skipped.
    std::function<void(TStringListW*)> OnChange;
    std::function<void(TStringListW*)> OnChanging;

protected:
    int32_t CompareStrings(const rtl::WideString& a, const rtl::WideString& b) const override;
    void SetUpdateState(bool updating) override;

private:
    struct Item {
        rtl::WideString text;
        // Stored as given and never freed here; its lifetime is the caller's concern.
        void* object = nullptr;
    };
    void Check(int32_t index) const;
    void InsertItem(int32_t index, const rtl::WideString& s, void* object);
    void Grow();
    void Changing();
    void Changed();

    std::vector<Item> items_;
    // At least the number of items; InsertItem grows it when the two are equal.
    int32_t capacity_ = 0;
    bool sorted_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
    bool caseSensitive_ = false;
};

#pragma once
// Ordered lists of names that scripts fill: "name=value" lines (variables, a model's
// animation table) and plain names that may repeat (groups, object types). Each keeps its
// lines in the order they were added and an index by the upper-cased name beside them, so
// finding, setting or removing a name costs the same for the 100,000th name as for the
// first. Removed lines leave a gap, closed when the list is next read whole or when the
// gaps outnumber the lines.
#include "platform/Text1252.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace NameIndexDetail {
// Gaps are closed when they outnumber the lines still there (and there are a few), so a
// list never holds more than about twice its lines.
inline bool manyGaps(size_t Gaps, size_t Lines) {
    return Gaps > 64 && Gaps > Lines - Gaps;
}
} // namespace NameIndexDetail

// "name=value" lines; a name is found in any case (ASCII), and its first line counts.
class TValueList {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;

    TValueList() = default;
    TValueList(std::initializer_list<std::string> Lines) { Assign(Lines); }
    TValueList(const std::vector<std::string>& Lines) { Assign(Lines); }
    TValueList& operator=(std::initializer_list<std::string> Lines) {
        Assign(Lines);
        return *this;
    }
    TValueList& operator=(const std::vector<std::string>& Lines) {
        Assign(Lines);
        return *this;
    }

    // The lines in their order.
    const std::vector<std::string>& Lines() const {
        if (FGaps) Close();
        return FLines;
    }
    operator const std::vector<std::string>&() const { return Lines(); }
    const_iterator begin() const { return Lines().begin(); }
    const_iterator end() const { return Lines().end(); }
    size_t size() const { return FLines.size() - FGaps; }
    bool empty() const { return size() == 0; }
    void clear() {
        FLines.clear();
        FGone.clear();
        FIndex.clear();
        FGaps = 0;
        FRepeats = 0;
    }
    friend bool operator==(const TValueList& A, const std::vector<std::string>& B) {
        return A.Lines() == B;
    }

    // Name's line, whose value begins at *ValueStart; none when it has none.
    const std::string* Find(std::string_view Name, size_t* ValueStart = nullptr) const {
        auto it = FIndex.find(UpperCase(Name));
        if (it == FIndex.end()) return nullptr;
        if (ValueStart) *ValueStart = Name.size() + 1;
        return &FLines[it->second];
    }
    // Name's line := Name "=" Value, added at the end when Name has none.
    void Set(std::string_view Name, std::string_view Value) {
        std::string line;
        line.reserve(Name.size() + 1 + Value.size());
        line.append(Name).append(1, '=').append(Value);
        auto [it, added] = FIndex.try_emplace(UpperCase(Name), FLines.size());
        if (added) {
            FLines.push_back(std::move(line));
            FGone.push_back(false);
        } else
            FLines[it->second] = std::move(line);
    }
    // Name's line goes; false when it has none.
    bool Remove(std::string_view Name) {
        auto it = FIndex.find(UpperCase(Name));
        if (it == FIndex.end()) return false;
        FLines[it->second].clear();
        FGone[it->second] = true;
        FIndex.erase(it);
        ++FGaps;
        // A name given twice by an assigned list: its next line counts now.
        if (FRepeats)
            Close();
        else if (NameIndexDetail::manyGaps(FGaps, FLines.size()))
            Close();
        return true;
    }

private:
    template <class L> void Assign(const L& Lines) {
        clear();
        for (const std::string& l : Lines) FLines.push_back(l);
        FGone.assign(FLines.size(), false);
        Index();
    }
    // The name of a line: the text before its first "=".
    static std::string_view NameOf(const std::string& Line) {
        return std::string_view(Line).substr(0, Line.find('='));
    }
    // The gaps closed and the index made again.
    void Close() const {
        size_t n = 0;
        for (size_t i = 0; i < FLines.size(); ++i)
            if (!FGone[i]) {
                if (n != i) FLines[n] = std::move(FLines[i]);
                ++n;
            }
        FLines.resize(n);
        FGone.assign(n, false);
        FGaps = 0;
        Index();
    }
    void Index() const {
        FIndex.clear();
        FRepeats = 0;
        for (size_t i = 0; i < FLines.size(); ++i)
            if (!FIndex.try_emplace(UpperCase(NameOf(FLines[i])), i).second) ++FRepeats;
    }

    // Reading the whole list closes its gaps, so these change under a const reader.
    mutable std::vector<std::string> FLines;
    mutable std::vector<bool> FGone;
    mutable std::unordered_map<std::string, size_t> FIndex; // upper-cased name -> first line
    mutable size_t FGaps = 0;
    mutable size_t FRepeats = 0; // lines whose name an earlier line already has
};

// Names in the order they were added, repeats kept; a name is found in any case (ASCII).
class TNameList {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;

    TNameList() = default;
    TNameList(std::initializer_list<std::string> Names) { Assign(Names); }
    TNameList(const std::vector<std::string>& Names) { Assign(Names); }
    TNameList& operator=(std::initializer_list<std::string> Names) {
        Assign(Names);
        return *this;
    }
    TNameList& operator=(const std::vector<std::string>& Names) {
        Assign(Names);
        return *this;
    }

    const std::vector<std::string>& Names() const {
        if (FGaps) Close();
        return FNames;
    }
    operator const std::vector<std::string>&() const { return Names(); }
    const_iterator begin() const { return Names().begin(); }
    const_iterator end() const { return Names().end(); }
    size_t size() const { return FNames.size() - FGaps; }
    bool empty() const { return size() == 0; }
    void clear() {
        FNames.clear();
        FGone.clear();
        FIndex.clear();
        FGaps = 0;
    }
    friend bool operator==(const TNameList& A, const std::vector<std::string>& B) {
        return A.Names() == B;
    }

    void Add(const std::string& Name) {
        FIndex[UpperCase(Name)].Places.push_back(FNames.size());
        FNames.push_back(Name);
        FGone.push_back(false);
    }
    bool Holds(std::string_view Name) const {
        auto it = FIndex.find(UpperCase(Name));
        return it != FIndex.end() && it->second.First < it->second.Places.size();
    }
    // The first entry of Name goes; false when there is none.
    bool RemoveFirst(std::string_view Name) {
        auto it = FIndex.find(UpperCase(Name));
        if (it == FIndex.end() || it->second.First >= it->second.Places.size()) return false;
        TPlaces& p = it->second;
        FGone[p.Places[p.First++]] = true;
        if (p.First == p.Places.size()) FIndex.erase(it);
        ++FGaps;
        if (NameIndexDetail::manyGaps(FGaps, FNames.size())) Close();
        return true;
    }

private:
    // The places of one name's entries, in order; those before First are gone.
    struct TPlaces {
        std::vector<size_t> Places;
        size_t First = 0;
    };
    template <class L> void Assign(const L& Names) {
        clear();
        for (const std::string& n : Names) Add(n);
    }
    void Close() const {
        size_t n = 0;
        for (size_t i = 0; i < FNames.size(); ++i)
            if (!FGone[i]) {
                if (n != i) FNames[n] = std::move(FNames[i]);
                ++n;
            }
        FNames.resize(n);
        FGone.assign(n, false);
        FGaps = 0;
        FIndex.clear();
        for (size_t i = 0; i < n; ++i) FIndex[UpperCase(FNames[i])].Places.push_back(i);
    }

    // Reading the whole list closes its gaps, so these change under a const reader.
    mutable std::vector<std::string> FNames;
    mutable std::vector<bool> FGone;
    mutable std::unordered_map<std::string, TPlaces> FIndex; // upper-cased name -> entries
    mutable size_t FGaps = 0;
};

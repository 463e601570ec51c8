#pragma once
// What each field of a node means, in a line: the fourth column of the scene
// text's reference page. A row is keyed by the class that declares the
// field; a derived class that uses the field differently has a row of its
// own, which wins over its base's.
#include <string>
#include <vector>

struct NodeFieldMeaning {
    const char *className;
    const char *field;
    const char *meaning;
};

// Every row, grouped by class.
const std::vector<NodeFieldMeaning> &NodeFieldMeanings();

// The meaning of `field` for the registered class at `classOffset`: the row
// of that class, else of the nearest base class that has one; null when no
// class of the chain has a row.
const char *FindNodeFieldMeaning(const std::vector<NodeFieldMeaning> &table, int classOffset, const char *field);

// Where a missing row goes, for the message that names it.
constexpr const char kNodeFieldMeaningsSource[] = "host/reference/NodeFieldMeanings.cpp";

// An owner's name lookup under churn: many components, names that differ
// only in case, renames and frees in random order, checked against a plain
// map after every step of a random walk.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "vcl/Classes.h"

using namespace vcl;

TEST(NameIndex, FindsEveryNameThroughRenamesAndFrees) {
    TComponent owner(nullptr);
    std::map<String, TComponent*> model;  // upper-cased name -> component
    std::vector<TComponent*> live;
    std::uint32_t seed = 7;
    auto next = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    auto nameOf = [](std::uint32_t i) { return "Item" + std::to_string(i); };
    for (int step = 0; step < 8000; ++step) {
        const std::uint32_t op = next(10);
        if (op < 5 || live.empty()) {
            const String name = nameOf(next(1500));
            if (model.count(UpperCase(name))) {
                // A name that is taken is refused, and the component keeps its own.
                auto* clash = new TComponent(&owner);
                clash->SetName("Free" + std::to_string(step));
                EXPECT_THROW(clash->SetName(LowerCase(name)), EComponentError);
                model[UpperCase(clash->Name())] = clash;
                live.push_back(clash);
                continue;
            }
            auto* c = new TComponent(&owner);
            c->SetName(name);
            model[UpperCase(name)] = c;
            live.push_back(c);
        } else if (op < 8) {
            const std::size_t i = next(static_cast<std::uint32_t>(live.size()));
            model.erase(UpperCase(live[i]->Name()));
            delete live[i];
            live[i] = live.back();
            live.pop_back();
        } else {
            TComponent* c = live[next(static_cast<std::uint32_t>(live.size()))];
            const String name = next(2) ? nameOf(next(1500)) : LowerCase(c->Name());
            if (model.count(UpperCase(name)) && model[UpperCase(name)] != c) continue;
            model.erase(UpperCase(c->Name()));
            c->SetName(name);
            model[UpperCase(name)] = c;
        }
        if (step % 499 == 0) {
            ASSERT_EQ(owner.ComponentCount(), static_cast<int>(model.size()));
            for (const auto& [name, c] : model) ASSERT_EQ(owner.FindComponent(LowerCase(name)), c) << name;
        }
        const String probe = nameOf(next(1500));
        auto it = model.find(UpperCase(probe));
        ASSERT_EQ(owner.FindComponent(probe), it == model.end() ? nullptr : it->second) << probe;
    }
}

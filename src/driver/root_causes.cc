#include "driver/root_causes.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace {

using Graph = std::map<std::string, std::vector<std::string>>;

// The groups of undefined modules that reach each other through their imports (strongly
// connected components, found with two depth-first passes written as loops: a vendor set
// can chain hundreds of modules).
std::vector<std::vector<std::string>> Cycles(const WorkingMap& undefined) {
  Graph forward, backward;
  for (const auto& [name, info] : undefined) {
    forward[name];
    backward[name];
    for (const std::string& i : info.m_lstImport) {
      if (undefined.count(i) == 0) continue;
      forward[name].push_back(i);
      backward[i].push_back(name);
    }
  }
  // First pass: the modules in the order their depth-first visits end.
  std::vector<std::string> finished;
  std::set<std::string> seen;
  for (const auto& [start, unused] : forward) {
    if (!seen.insert(start).second) continue;
    std::vector<std::pair<std::string, std::size_t>> stack = {{start, 0}};
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      const std::vector<std::string>& out = forward[node];
      if (next < out.size()) {
        const std::string& to = out[next++];
        if (seen.insert(to).second) stack.emplace_back(to, 0);
      } else {
        finished.push_back(node);
        stack.pop_back();
      }
    }
  }
  // Second pass: over the reversed imports, the latest finished first.
  std::vector<std::vector<std::string>> cycles;
  std::set<std::string> assigned;
  for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
    if (!assigned.insert(*it).second) continue;
    std::vector<std::string> group;
    std::vector<std::string> stack = {*it};
    while (!stack.empty()) {
      std::string node = stack.back();
      stack.pop_back();
      group.push_back(node);
      for (const std::string& from : backward[node]) {
        if (assigned.insert(from).second) stack.push_back(from);
      }
    }
    const auto& self = forward[group.front()];
    if (group.size() > 1 || std::find(self.begin(), self.end(), group.front()) != self.end()) {
      std::sort(group.begin(), group.end());
      cycles.push_back(std::move(group));
    }
  }
  return cycles;
}

// The modules that wait on any of `causes`, through the "waits on" edges reversed, in name
// order; the causes themselves only when `count_causes`.
std::vector<std::string> HeldBack(const Graph& waiting_on, const std::vector<std::string>& causes,
                                  bool count_causes) {
  std::set<std::string> seen(causes.begin(), causes.end());
  std::vector<std::string> stack(causes.begin(), causes.end());
  while (!stack.empty()) {
    std::string node = stack.back();
    stack.pop_back();
    auto it = waiting_on.find(node);
    if (it == waiting_on.end()) continue;
    for (const std::string& from : it->second) {
      if (seen.insert(from).second) stack.push_back(from);
    }
  }
  if (!count_causes) {
    for (const std::string& c : causes) seen.erase(c);
  }
  return std::vector<std::string>(seen.begin(), seen.end());
}

void SetHeldBack(std::vector<std::string> held_back, RootCause* cause) {
  cause->holds_back = static_cast<int>(held_back.size());
  cause->held_back = std::move(held_back);
}

}  // namespace

std::vector<RootCause> RankRootCauses(const std::vector<FailedModule>& failed,
                                      const WorkingMap& undefined) {
  // waiting_on[m]: the modules that are "[NG]" or undefined because m failed or is missing.
  Graph waiting_on;
  std::set<std::string> failed_names;
  for (const FailedModule& f : failed) failed_names.insert(f.name);
  std::vector<RootCause> causes;
  for (const FailedModule& f : failed) {
    if (!f.stopped_by.empty() && f.stopped_by != f.name && failed_names.count(f.stopped_by)) {
      waiting_on[f.stopped_by].push_back(f.name);
    } else {
      causes.push_back({f.name, "compile-error", 0, f.first_error, {}, {}});
    }
  }
  std::set<std::string> absent;
  for (const auto& [name, info] : undefined) {
    for (const std::string& i : info.m_lstImport) {
      waiting_on[i].push_back(name);
      if (undefined.count(i) == 0) absent.insert(i);
    }
  }
  for (RootCause& c : causes) SetHeldBack(HeldBack(waiting_on, {c.module}, false), &c);
  for (const std::string& name : absent) {
    RootCause c{name, "absent", 0, "", {}, {}};
    SetHeldBack(HeldBack(waiting_on, {name}, false), &c);
    causes.push_back(std::move(c));
  }
  for (std::vector<std::string>& members : Cycles(undefined)) {
    RootCause c{members.front(), "circular", 0, "", {}, {}};
    SetHeldBack(HeldBack(waiting_on, members, true), &c);
    c.members = std::move(members);
    causes.push_back(std::move(c));
  }
  std::stable_sort(causes.begin(), causes.end(), [](const RootCause& a, const RootCause& b) {
    return a.holds_back != b.holds_back ? a.holds_back > b.holds_back : a.module < b.module;
  });
  return causes;
}

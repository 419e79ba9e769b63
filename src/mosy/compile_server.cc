#include "mosy/compile_server.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "mosy/mosy.h"
#include "platform/platform.h"
#include "tables/compile_server_protocol.h"

namespace mosy {
namespace {

struct Child {
  std::string id;
  platform::Process process;
  platform::Channel report;
  std::string said;  // what the child sent before it ended
};

// The fields of the complete request at the front of `input`, and its length; 0 when
// `input` holds no complete request yet.
std::size_t FirstRequest(const std::string& input, std::vector<std::string>* fields) {
  fields->clear();
  std::size_t pos = 0;
  std::size_t want = 1;
  while (fields->size() < want) {
    std::size_t end = input.find('\0', pos);
    if (end == std::string::npos) return 0;
    fields->push_back(input.substr(pos, end - pos));
    pos = end + 1;
    if (fields->size() == 1) want = fields->front() == "C" ? 5 : fields->front() == "L" ? 2 : 1;
  }
  return pos;
}

}  // namespace

int RunCompileServer(const std::string& program_path, int jobs) {
  platform::Channel channel(platform::kChannelDescriptor);
  Session session;
  std::vector<std::unique_ptr<Child>> children;
  // Compiles handed over while `jobs` children run wait here, in the order they came.
  std::deque<std::vector<std::string>> waiting;
  std::string input;
  bool serving = true;
  bool answering = true;

  if (channel.Send(std::string(tables::kServerGreeting) + "\n") != 0) return 1;
  auto answer = [&](const Child& c, int code) {
    if (!answering) return;
    std::string line = "D " + c.id + " " + std::to_string(code) + " " +
                       (c.said.find('j') != std::string::npos ? "j" : "-") + "\n";
    if (channel.Send(line) != 0) answering = false;
  };

  auto start_compile = [&](const std::vector<std::string>& f) {
    auto c = std::make_unique<Child>();
    c->id = f[1];
    const std::string& defs = f[3];
    const std::string& source = f[4];
    PrepareSession(&session, source, program_path);
    int sys_error = 0;
    int r = platform::ForkChild(
        f[2],
        [&](platform::Channel& report) {
          bool may_join = false;
          int code = RunMosy({"-o", defs, source}, program_path, &session, &may_join);
          if (may_join) report.Send("j");
          return code;
        },
        &c->process, &c->report, &sys_error);
    if (r != 0) {
      std::fprintf(stderr, "mosy: cannot start the compile of %s (errno %d)\n", source.c_str(),
                   sys_error);
      answer(*c, kExitStartFailure);
      return;
    }
    children.push_back(std::move(c));
  };
  auto start_waiting = [&]() {
    while (!waiting.empty() && (jobs <= 0 || static_cast<int>(children.size()) < jobs)) {
      start_compile(waiting.front());
      waiting.pop_front();
    }
  };

  // Answers the compiles whose children ended, going by `ready` (one entry per child).
  auto answer_ended = [&](const std::vector<bool>& ready) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      Child& c = *children[i];
      if (ready[i] && c.report.Receive(&c.said) <= 0) {
        int code = 0;
        int sys_error = 0;
        if (platform::WaitProcess(c.process, &code, &sys_error) != 0) code = 255;
        answer(c, code);
        continue;
      }
      children[kept++] = std::move(children[i]);
    }
    children.resize(kept);
  };
  // Takes the requests in the order they came. A join waits until the compiles handed over
  // before it have started, in a session without its module; the requests after it wait
  // with it.
  auto take_requests = [&]() {
    std::vector<std::string> f;
    while (serving) {
      const std::size_t length = FirstRequest(input, &f);
      if (length == 0) return;
      if (f[0] == "L" && !waiting.empty()) return;
      input.erase(0, length);
      if (f[0] == "C") {
        waiting.push_back(f);
        start_waiting();
      } else if (f[0] == "L") {
        JoinSession(&session, f[1], program_path);
      } else {
        serving = false;
      }
    }
  };

  while (serving || !children.empty() || !waiting.empty()) {
    start_waiting();
    take_requests();
    if (!serving && children.empty() && waiting.empty()) break;
    std::vector<const platform::Channel*> watched;
    for (const auto& c : children) watched.push_back(&c->report);
    if (serving) watched.push_back(&channel);
    std::vector<bool> ready;
    if (platform::WaitReadable(watched, &ready) != 0) return 1;
    // Compiles that ended are answered before new requests are read.
    answer_ended(ready);
    if (serving && ready.back() && channel.Receive(&input) <= 0) {
      // The tool is gone: nobody takes the results of the compiles not started yet.
      serving = false;
      waiting.clear();
    }
  }
  return 0;
}

int RunCompileWorker(const std::string& program_path) {
  platform::Channel channel(platform::kChannelDescriptor);
  if (channel.Send(std::string(tables::kWorkerGreeting) + "\n") != 0) return 1;
  Session session;
  session.keeps_compiled = true;
  std::string input;
  std::vector<std::string> f;
  std::string directory;  // where the last compile ran: the tool names one for all
  bool serving = true;
  while (serving) {
    while (serving) {
      const std::size_t length = FirstRequest(input, &f);
      if (length == 0) break;
      input.erase(0, length);
      if (f[0] == "L") continue;  // a worker keeps what it compiled itself
      if (f[0] != "C") {
        serving = false;
        break;
      }
      // The compile writes its <NAME>.err and <NAME>.log where it runs.
      int code = kExitStartFailure;
      char session_change = '-';
      int e = f[2] == directory ? 0 : platform::ChangeDirectory(f[2]);
      directory = e == 0 ? f[2] : std::string();
      if (e != 0) {
        std::fprintf(stderr, "mosy: cannot start the compile of %s (errno %d)\n", f[4].c_str(), e);
      } else {
        // The modules loaded so far serve only compiles that search along the same path.
        if (!PrepareSession(&session, f[4], program_path)) {
          EmptySession(&session);
          session_change = 'e';
          PrepareSession(&session, f[4], program_path);
        }
        code = RunMosy({"-o", f[3], f[4]}, program_path, &session);
        if (session.kept_last) session_change = 'j';
        if (session.emptied_last) session_change = 'e';
      }
      // A tool that is gone takes no answers.
      serving =
          channel.Send("D " + f[1] + " " + std::to_string(code) + " " + session_change + "\n") == 0;
    }
    if (serving && channel.Receive(&input) <= 0) serving = false;
  }
  EmptySession(&session);
  return 0;
}

}  // namespace mosy

#include "compile/mosy_server.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tables/compile_server_protocol.h"

MosyServer::~MosyServer() {
  Stop();
}

int MosyServer::Start(const std::string& program, const std::string& directory, int jobs,
                      int* sys_error, Kind kind) {
  Stop();
  kind_ = kind;
  const bool worker = kind == Kind::kWorker;
  const std::vector<std::string> args =
      worker ? std::vector<std::string>{tables::kWorkerOption}
             : std::vector<std::string>{tables::kServerOption, tables::kServerJobsOption,
                                        std::to_string(jobs)};
  const std::string greeting = worker ? tables::kWorkerGreeting : tables::kServerGreeting;
  int r =
      platform::StartProcessWithChannel(program, args, directory, &process_, &channel_, sys_error);
  started_ = r == 0;
  if (r != 0) return r;
  first_id_ = next_id_;
  // A compiler that does not greet as a server (one that knows only the compile of one
  // module) leaves each module to a compiler process of its own.
  while (input_.find('\n') == std::string::npos) {
    if (channel_.Receive(&input_) <= 0) break;
  }
  if (input_.find('\n') == std::string::npos || input_.substr(0, input_.find('\n')) != greeting) {
    Stop();
    if (sys_error != nullptr) *sys_error = 0;
    return kCompileServerRefused;
  }
  input_.erase(0, input_.find('\n') + 1);
  return 0;
}

bool MosyServer::Send(const std::string& request) {
  if (!channel_.open()) return false;
  if (channel_.Send(request) == 0) return true;
  channel_.Reset();
  return false;
}

int MosyServer::Compile(const std::string& directory, const std::string& defs,
                        const std::string& source) {
  const int id = next_id_++;
  std::string request = "C";
  for (const std::string& field : {std::to_string(id), directory, defs, source}) {
    request += '\0';
    request += field;
  }
  request += '\0';
  if (!Send(request)) return 0;
  ++outstanding_;
  if (kind_ == Kind::kWorker) worker_sources_[id] = source;
  return id;
}

std::size_t MosyServer::Holds(const std::vector<std::string>& sources) const {
  std::size_t n = 0;
  for (const std::string& source : sources) n += held_.count(source);
  return n;
}

void MosyServer::Join(const std::string& source) {
  if (kind_ == Kind::kWorker) return;
  std::string request = "L";
  request += '\0';
  request += source;
  request += '\0';
  Send(request);
}

bool MosyServer::Wait(int id, int* exit_code, bool* may_join) {
  // A compile handed to a process that has ended since, whose place another one took, has
  // no answer to come.
  if (id < first_id_) return false;
  for (;;) {
    if (auto it = answers_.find(id); it != answers_.end()) {
      *exit_code = it->second.first;
      *may_join = it->second.second;
      answers_.erase(it);
      if (outstanding_ > 0) --outstanding_;
      return true;
    }
    if (!channel_.open()) return false;
    // Answers come as the compiles end, in any order.
    std::size_t end;
    while ((end = input_.find('\n')) != std::string::npos) {
      int answer_id = 0;
      int code = 0;
      char join = '-';
      if (std::sscanf(input_.substr(0, end).c_str(), "D %d %d %c", &answer_id, &code, &join) == 3) {
        answers_[answer_id] = {code, join == 'j'};
        if (auto source = worker_sources_.find(answer_id); source != worker_sources_.end()) {
          // A worker answers in the order of its compiles: this is its session as it is now.
          if (join == 'e') held_.clear();
          if (join == 'j') held_.insert(source->second);
          worker_sources_.erase(source);
        }
      }
      input_.erase(0, end + 1);
    }
    if (answers_.count(id)) continue;
    if (channel_.Receive(&input_) <= 0) channel_.Reset();
  }
}

void MosyServer::Stop() {
  channel_.Reset();  // the server ends when its channel does
  if (started_) {
    int code = 0;
    int sys_error = 0;
    platform::WaitProcess(process_, &code, &sys_error);
    started_ = false;
  }
  input_.clear();
  answers_.clear();
  worker_sources_.clear();
  held_.clear();
  outstanding_ = 0;
}

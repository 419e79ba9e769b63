// The tool's side of mosy's compile server: the compiler started once per run, which
// compiles each module in a process of its own and keeps the modules that compiled loaded
// for the compiles of their importers. The same side speaks to a compile worker, which
// compiles the modules it is handed one after the other in its own process.
#ifndef KVQO_COMPILE_MOSY_SERVER_H_
#define KVQO_COMPILE_MOSY_SERVER_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

// Start's answer when the program does not greet as a compile server.
inline constexpr int kCompileServerRefused = -10;

class MosyServer {
 public:
  MosyServer() = default;
  ~MosyServer();
  MosyServer(const MosyServer&) = delete;
  MosyServer& operator=(const MosyServer&) = delete;

  enum class Kind { kServer, kWorker };

  // Starts `program` as a server in `directory`, running at most `jobs` compiles at once,
  // or as a worker (`jobs` unused). Returns 0; -9 with errno when it cannot be started;
  // kCompileServerRefused when it does not answer as what it was started as.
  int Start(const std::string& program, const std::string& directory, int jobs, int* sys_error,
            Kind kind = Kind::kServer);
  bool running() const { return channel_.open(); }
  // The compiles handed over whose answers have not been waited for.
  std::size_t outstanding() const { return outstanding_; }
  // A worker: how many of `sources` it holds loaded, as far as its answers so far tell.
  std::size_t Holds(const std::vector<std::string>& sources) const;

  // Hands over the compile of `source` into `defs`, run in `directory`. Returns its id, or
  // 0 when the server is gone.
  int Compile(const std::string& directory, const std::string& defs, const std::string& source);
  // Waits for the answer to compile `id`: true with the compiler's exit code and whether the
  // module may join the session; false when the server ended without answering.
  bool Wait(int id, int* exit_code, bool* may_join);
  // Has the module of `source` loaded for the compiles that follow (a worker keeps what
  // it compiled by itself).
  void Join(const std::string& source);
  // Ends the server and waits for it.
  void Stop();

 private:
  bool Send(const std::string& request);

  platform::Process process_;
  Kind kind_ = Kind::kServer;
  bool started_ = false;
  platform::Channel channel_;
  std::string input_;
  int next_id_ = 1;
  int first_id_ = 1;  // ids below it went to a process that has ended
  std::size_t outstanding_ = 0;
  std::map<int, std::pair<int, bool>> answers_;  // id -> exit code, may join
  std::map<int, std::string> worker_sources_;    // a worker's compiles not answered: id -> source
  std::set<std::string> held_;                   // the sources a worker keeps loaded
};

#endif  // KVQO_COMPILE_MOSY_SERVER_H_

// What the tool and mosy's compile server say to each other over their channel.
//
// The server greets with the line kServerGreeting. It runs the compiles handed over in the
// order they came, as many at once as its -j allows. Requests are fields, each ended by a
// NUL byte:
//   "C" <id> <directory> <defs> <source>  compile <source> into <defs> in <directory>
//   "L" <source>                          load the module of <source> into the session
// Each compile is answered, when its process has ended, by one line:
//   "D <id> <exit code> <j|->"  where "j" says that the module may join the session.
//
// A compile worker (mosy --worker) greets with kWorkerGreeting and takes the same requests,
// but runs its compiles one at a time in its own process, in the order they came, and
// answers each as it ends. Its session is its own: a module that compiled whole stays
// loaded after its compile, and a "L" changes nothing. Its answers' last field says what
// the compile did to the session: "j" the module stayed loaded, "e" the session was
// emptied (it holds none of the modules it held), "-" neither.
#ifndef KVQO_TABLES_COMPILE_SERVER_PROTOCOL_H_
#define KVQO_TABLES_COMPILE_SERVER_PROTOCOL_H_

namespace tables {

// mosy's argument that starts it as a compile server, and the one that, with a number
// after it, limits the compiles that run at once.
inline constexpr const char* kServerOption = "--server";
inline constexpr const char* kServerJobsOption = "-j";
inline constexpr const char* kServerGreeting = "mosy compile server";
// mosy's argument that starts it as a compile worker, and its greeting.
inline constexpr const char* kWorkerOption = "--worker";
inline constexpr const char* kWorkerGreeting = "mosy compile worker";

}  // namespace tables

#endif  // KVQO_TABLES_COMPILE_SERVER_PROTOCOL_H_

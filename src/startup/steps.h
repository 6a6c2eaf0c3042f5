// What the folders above runtime/ need done when the library starts and stops.
#pragma once

namespace zolf::startup {

// Connects every hook. Runs once for each first start-up, before any other step.
void ConnectHooks();

// The first start-up in the process, with the thread's setup in place and before the plug-ins.
void StartProcessServices();

// The first start-up in the process, after the plug-ins, unless it is a reduced one.
void StartServicesLeftByPlugIns();

// A thread's first start-up. Most state needs no step: slots are made on first use.
void StartThreadServices();

// A thread's last shut-down, before its slots are torn down. It also follows a failed start.
void CloseThreadDocuments();

}  // namespace zolf::startup

#pragma once

class AlarmEngine;
class MainFrm;

// Joins a single-supply console to the bench's alarm engine: its poll
// results feed the engine, its session carries out the safety actions, and
// the window shows the link state and the supply's alarms.
void AttachConsoleAlarms(MainFrm* console, AlarmEngine& engine);

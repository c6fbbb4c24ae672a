// Where the session is kept: the page's localStorage (or sessionStorage), else memory (no DOM, or
// storage refused), so that a reload of the page restores the signed-in user.

export interface KeyValueStorage {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

const memory = new Map<string, string>();

const memoryStorage: KeyValueStorage = {
  async get(key) {
    return memory.get(key) ?? null;
  },
  async set(key, value) {
    memory.set(key, value);
  },
  async remove(key) {
    memory.delete(key);
  },
};

function webStorage(kind: "localStorage" | "sessionStorage"): Storage | null {
  try {
    const s = (globalThis as Record<string, unknown>)[kind] as Storage | undefined;
    if (!s) return null;
    const probe = "__uvo_probe__";
    s.setItem(probe, "1");
    s.removeItem(probe);
    return s;
  } catch {
    return null;
  }
}

/** The storage for a persistence type: "LOCAL" (localStorage), "SESSION" (sessionStorage), "NONE" (memory). */
export function sessionStorageFor(type: "LOCAL" | "SESSION" | "NONE"): KeyValueStorage {
  const s = type === "NONE" ? null : webStorage(type === "SESSION" ? "sessionStorage" : "localStorage");
  if (!s) return memoryStorage;
  return {
    async get(key) {
      return s.getItem(key);
    },
    async set(key, value) {
      s.setItem(key, value);
    },
    async remove(key) {
      s.removeItem(key);
    },
  };
}

"use client";

// `/settings`: the account and the application preferences, one card per section.
import { PageSpinner } from "@/ui/components/spinner";
import { useAuth } from "../session_layer";
import { SETTINGS_SECTIONS, type SettingsSection } from "./sections";

function Column({ sections }: { sections: readonly SettingsSection[] }) {
  return (
    <div className="space-y-6">
      {sections.map(({ id, Component }) => (
        <section key={id} data-settings-section={id}>
          <Component />
        </section>
      ))}
    </div>
  );
}

export function SettingsScreen({ sections = SETTINGS_SECTIONS }: { sections?: readonly SettingsSection[] }) {
  const { user, userProfileData, loading } = useAuth();
  if (loading || (!userProfileData && !user)) return <PageSpinner className="h-12 w-12" />;
  return (
    <div className="space-y-6">
      <div>
        <h1 className="text-3xl font-bold">Settings</h1>
        <p className="text-muted-foreground">Manage your account and application preferences.</p>
      </div>
      <div className="grid gap-6 lg:grid-cols-3">
        <div className="lg:col-span-2">
          <Column sections={sections.filter((s) => s.column === "main")} />
        </div>
        <Column sections={sections.filter((s) => s.column === "side")} />
      </div>
    </div>
  );
}

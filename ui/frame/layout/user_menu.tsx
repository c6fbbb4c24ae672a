"use client";

// The header's user menu: avatar, the account's name, My Profile, Settings and Log out.

import Link from "next/link";
import { DropdownMenu } from "radix-ui";
import { useSession } from "../session_context";

/** The avatar's letter: first of the display name, else of the e-mail, upper-cased, else "U". */
export function avatarInitial(displayName?: string | null, email?: string | null): string {
  const source = displayName?.trim() || email?.trim() || "";
  return source ? source[0].toUpperCase() : "U";
}

/** The menu heading: the display name, else the e-mail, else "My Account". */
export function menuHeading(displayName?: string | null, email?: string | null): string {
  return displayName?.trim() || email?.trim() || "My Account";
}

const itemClass =
  "flex cursor-default select-none items-center rounded-sm px-2 py-1.5 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground data-[disabled]:opacity-50";

export function UserMenu() {
  const { user, userProfileData, loading, signOut } = useSession();
  const displayName = (userProfileData?.displayName as string | undefined) ?? user?.displayName;
  const email = (userProfileData?.email as string | undefined) ?? user?.email;
  const photo = user?.photoURL ?? (userProfileData?.photoURL as string | null | undefined) ?? null;

  return (
    <DropdownMenu.Root>
      <DropdownMenu.Trigger
        disabled={loading}
        aria-label="User menu"
        className="relative flex h-9 w-9 items-center justify-center overflow-hidden rounded-full bg-muted text-sm font-semibold disabled:opacity-50"
      >
        {photo ? (
          // eslint-disable-next-line @next/next/no-img-element
          <img src={photo} alt={displayName ?? "Avatar"} className="h-full w-full object-cover" />
        ) : (
          <span>{avatarInitial(displayName, email)}</span>
        )}
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={6}
          className="z-50 min-w-56 rounded-md border bg-popover p-1 text-popover-foreground shadow-md"
        >
          <DropdownMenu.Label className="px-2 py-1.5 text-sm font-semibold">
            {menuHeading(displayName, email)}
          </DropdownMenu.Label>
          <DropdownMenu.Item asChild className={itemClass}>
            <Link href="/profile">My Profile</Link>
          </DropdownMenu.Item>
          <DropdownMenu.Item asChild className={itemClass}>
            <Link href="/settings">Settings</Link>
          </DropdownMenu.Item>
          <DropdownMenu.Separator className="-mx-1 my-1 h-px bg-muted" />
          <DropdownMenu.Item className={itemClass} disabled={loading} onSelect={() => void signOut()}>
            Log out
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko_KR">
<context>
    <name>AlarmTime</name>
    <message>
        <source>오전 %1</source>
        <translation>%1 AM</translation>
    </message>
    <message>
        <source>오후 %1</source>
        <translation>%1 PM</translation>
    </message>
</context>
<context>
    <name>AppSettings</name>
    <message>
        <source>%1 에는 쓸 수 없어, 그곳의 기념일과 설정을 %2 에 복사해 씁니다. 앞으로의 변경은 이 복사본에 저장됩니다.</source>
        <translation>%1 cannot be written to, so its anniversaries and settings were copied to %2 and are used from there. From now on, changes are saved in this copy.</translation>
    </message>
    <message>
        <source>설정 파일 %1 을 읽을 수 없습니다. 그 안의 설정을 잃지 않도록, 읽을 수 있게 될 때까지 이 파일에는 아무것도 저장하지 않습니다.</source>
        <translation>The settings file %1 cannot be read. So that the settings in it are not lost, nothing is saved to this file until it can be read again.</translation>
    </message>
    <message>
        <source>%1이 다른 파일을 가리키는 링크라서 읽지 않았습니다.
%2 → %3
링크가 가리키는 파일은 읽지도 바꾸지도 않고, 설정을 저장할 때 링크 자리에 설정 파일을 씁니다.</source>
        <translation>%1 was not read: it is a link to another file.
%2 → %3
The file it points to is neither read nor changed; when the settings are saved, a settings file takes the link&apos;s place.</translation>
    </message>
    <message>
        <source>설정 파일 %1 자리에 폴더가 있어 읽지 않았습니다. 그 폴더를 옮기거나 지울 때까지 설정을 저장할 수 없습니다.</source>
        <translation>The settings file %1 was not read: a folder stands in its place. Until that folder is moved or removed, the settings cannot be saved.</translation>
    </message>
    <message>
        <source>설정 파일 %1 이(가) 보통 파일이 아니어서(장치 또는 FIFO) 읽지 않았습니다. 설정을 저장할 때 그 자리에 설정 파일을 씁니다.</source>
        <translation>The settings file %1 was not read: it is not a regular file (a device or a FIFO). When the settings are saved, a settings file takes its place.</translation>
    </message>
    <message>
        <source>설정 파일 %1 을 저장하지 못했습니다. 설정이 다음에 바뀔 때 다시 저장합니다.
%2</source>
        <translation>The settings file %1 could not be saved. It is saved again when the settings next change.
%2</translation>
    </message>
</context>
<context>
    <name>CDDayEditWnd</name>
    <message>
        <source>입력 데이터를 확인하시기 바랍니다.</source>
        <translation>Please check what you entered.</translation>
    </message>
    <message>
        <source>편집하던 기념일이 그사이 다른 곳에서 바뀌었거나 지워졌습니다. 입력한 내용은 새 기념일로 추가했습니다.</source>
        <translation>The anniversary you were editing was changed or deleted elsewhere in the meantime. What you entered was added as a new anniversary.</translation>
    </message>
    <message>
        <source>이 기념일은 그사이 다른 곳에서 바뀌었거나 지워져, 삭제하지 않았습니다.</source>
        <translation>This anniversary was changed or deleted elsewhere in the meantime, so it was not deleted.</translation>
    </message>
    <message>
        <source>알림 시간을 알아볼 수 없습니다. &quot;오후 3:00&quot;, &quot;15:00&quot; 또는 &quot;1530&quot;처럼 입력하시기 바랍니다.</source>
        <translation>The alarm time cannot be read. Please enter it like &quot;3:00 PM&quot;, &quot;15:00&quot; or &quot;1530&quot;.</translation>
    </message>
    <message>
        <source>음력 달에는 31일이 없습니다.</source>
        <translation>A lunar month has no 31st day.</translation>
    </message>
    <message>
        <source>양력</source>
        <translation>Solar</translation>
    </message>
    <message>
        <source>음력</source>
        <translation>Lunar</translation>
    </message>
    <message>
        <source>윤달</source>
        <translation>Leap month</translation>
    </message>
    <message>
        <source>윤달의 날짜 (그 윤달이 없는 해는 평달의 같은 날)</source>
        <translation>A day of the leap month (in years without that leap month, the same day of the ordinary month)</translation>
    </message>
    <message>
        <source>반복</source>
        <translation>Yearly</translation>
    </message>
    <message>
        <source>남은 날</source>
        <translation>Days left</translation>
    </message>
    <message>
        <source>지난 날 (D+N)</source>
        <translation>Days since (D+N)</translation>
    </message>
    <message>
        <source>기념일 (100일·주년)</source>
        <translation>Milestones (100 days, years)</translation>
    </message>
    <message>
        <source>세는 방식</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>삭제</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>알림</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>미리 알림</source>
        <translation>Remind</translation>
    </message>
    <message>
        <source>당일</source>
        <translation>On the day</translation>
    </message>
    <message numerus="yes">
        <source>%n일 전</source>
        <translation>
            <numerusform>%n day before</numerusform>
            <numerusform>%n days before</numerusform>
        </translation>
    </message>
    <message>
        <source>기념일 며칠 전에 알릴지 고르면 알림 날짜가 맞춰집니다</source>
        <translation>Choose how many days before the anniversary to be reminded, and the alarm date is set to match</translation>
    </message>
    <message>
        <source>추가</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>날짜를 먼저 넣어 주세요</source>
        <translation>Enter the date first</translation>
    </message>
    <message>
        <source>%1월에는 %2일이 없습니다.</source>
        <translation>Month %1 has no day %2.</translation>
    </message>
    <message>
        <source>%1년 %2월에는 %3일이 없습니다.</source>
        <translation>Month %2 of %1 has no day %3.</translation>
    </message>
    <message>
        <source>기념일 편집</source>
        <translation>Edit anniversary</translation>
    </message>
    <message>
        <source>기념일 추가</source>
        <translation>New anniversary</translation>
    </message>
    <message>
        <source>타이틀</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>기념일종류</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>메모</source>
        <translation>Memo</translation>
    </message>
    <message>
        <source>년</source>
        <comment>after the year field</comment>
        <translation>Y</translation>
    </message>
    <message>
        <source>월</source>
        <comment>after the month field</comment>
        <translation>M</translation>
    </message>
    <message>
        <source>일</source>
        <comment>after the day field</comment>
        <translation>D</translation>
    </message>
    <message>
        <source>알림 날짜</source>
        <translation>Alarm date</translation>
    </message>
    <message>
        <source>알림 시간</source>
        <translation>Alarm time</translation>
    </message>
    <message>
        <source>새 기념일</source>
        <translation>New anniversary</translation>
    </message>
    <message>
        <source>연도</source>
        <translation>Year</translation>
    </message>
    <message>
        <source>월</source>
        <comment>the month field&apos;s name</comment>
        <translation>Month</translation>
    </message>
    <message>
        <source>일</source>
        <comment>the day field&apos;s name</comment>
        <translation>Day</translation>
    </message>
    <message>
        <source>음력 기념일은 매년 돌아옵니다</source>
        <translation>A lunar date comes round every year</translation>
    </message>
</context>
<context>
    <name>CDDayList</name>
    <message>
        <source>불러오는 중…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>편집</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>%1년</source>
        <comment>the year line of a row</comment>
        <translation>%1</translation>
    </message>
    <message>
        <source>(클릭시 신규 추가)</source>
        <translation>(click to add one)</translation>
    </message>
    <message>
        <source>기념일 목록</source>
        <translation>Anniversaries</translation>
    </message>
</context>
<context>
    <name>CDDayListModel</name>
    <message>
        <source>yyyy년 M월 d일</source>
        <comment>a row&apos;s day with its year, as a date format</comment>
        <translation>MMMM d, yyyy</translation>
    </message>
    <message>
        <source>음력 윤%1월 %2일</source>
        <translation>lunar leap month %1, day %2</translation>
    </message>
    <message>
        <source>음력 %1월 %2일</source>
        <translation>lunar month %1, day %2</translation>
    </message>
    <message>
        <source>알림</source>
        <translation>alarm set</translation>
    </message>
</context>
<context>
    <name>CDDayWnd</name>
    <message>
        <source>전체</source>
        <comment>the filter showing every category</comment>
        <translation>All</translation>
    </message>
    <message>
        <source>이 데스크톱에서는 항상 위에 둘 수 없습니다</source>
        <translation>This desktop cannot keep a window on top</translation>
    </message>
    <message>
        <source>새 기념일</source>
        <translation>New anniversary</translation>
    </message>
    <message>
        <source>설정</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>분류 필터</source>
        <translation>Category filter</translation>
    </message>
    <message>
        <source>이 데스크톱에서는 투명도를 바꿀 수 없습니다</source>
        <translation>Transparency cannot be changed on this desktop</translation>
    </message>
    <message>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>분류: %1</source>
        <translation>Category: %1</translation>
    </message>
    <message>
        <source>항상 위</source>
        <translation>Always on top</translation>
    </message>
    <message>
        <source>새 기념일을 입력하는 창을 엽니다</source>
        <translation>Opens the form for a new anniversary</translation>
    </message>
    <message>
        <source>설정 페이지를 열거나 닫습니다</source>
        <translation>Opens or closes the settings page</translation>
    </message>
    <message>
        <source>목록에 보일 분류를 고르는 메뉴를 엽니다</source>
        <translation>Opens a menu of the categories the list can show</translation>
    </message>
    <message>
        <source>패널을 다른 창들 위에 둡니다</source>
        <translation>Keeps the panel above other windows</translation>
    </message>
    <message>
        <source>열린 입력 창이나 설정 페이지를 닫고, 없으면 프로그램을 끝냅니다</source>
        <translation>Closes the open form or settings page, or else ends the program</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>이 컴퓨터의 실행 폴더 %1 에 잠금 파일을 만들 수 없어 프로그램을 시작하지 않습니다. 잠금 없이는 다른 프로그램이 같은 데이터 폴더 %2 에 함께 써서 기념일을 잃을 수 있습니다. 그 실행 폴더에 쓸 수 있는지 확인하시기 바랍니다.</source>
        <translation>The program does not start: it cannot create a lock file in this computer&apos;s runtime folder %1. Without the lock, another program could write to the same data folder %2 at the same time, and anniversaries could be lost. Please check that the runtime folder can be written to.</translation>
    </message>
    <message>
        <source>Wendaly가 이미 실행 중이지만 앞으로 불러올 수 없습니다. 실행 폴더의 알림 파일이 보통 파일이 아닙니다.</source>
        <translation>Wendaly is already running, but it cannot be brought forward: the notice file in the runtime folder is not a regular file.</translation>
    </message>
</context>
<context>
    <name>CNotifier</name>
    <message>
        <source>열기</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>CPlanKeeper</name>
    <message>
        <source>불러오는 중…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>읽지 못한 원래 파일의 사본을 만들 수 없었습니다.</source>
        <translation>No copy could be made of the original file that could not be read.</translation>
    </message>
    <message>
        <source>데이터 폴더에 파일을 만들 수 없습니다. 폴더에 쓸 수 있는지 확인해 주세요.</source>
        <translation>No file can be created in the data folder. Please check that the folder can be written to.</translation>
    </message>
    <message>
        <source>디스크 공간이 부족합니다.</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>파일을 쓰는 중에 오류가 났습니다.</source>
        <translation>An error occurred while writing the file.</translation>
    </message>
    <message>
        <source>새 파일로 원래 파일을 바꿀 수 없었습니다.</source>
        <translation>The original file could not be replaced with the new one.</translation>
    </message>
    <message>
        <source>알림 기록 %1 을 저장할 수 없습니다. 이번 실행 동안 울린 알림은 다시 울리지 않지만, 다시 시작하면 다시 울릴 수 있습니다.</source>
        <translation>The reminder record %1 cannot be saved. Reminders that rang during this run will not ring again, but they may ring again after a restart.</translation>
    </message>
    <message numerus="yes">
        <source>기념일 폴더가 없어져서 %1 에 다시 만들고 기념일 %n개를 저장했습니다.</source>
        <translation>
            <numerusform>The anniversary folder was gone, so it was made again at %1 and %n anniversary was saved.</numerusform>
            <numerusform>The anniversary folder was gone, so it was made again at %1 and %n anniversaries were saved.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>기념일 파일을 끝까지 읽지 못했습니다. 읽은 기념일 %n개를 보여 줍니다.</source>
        <translation>
            <numerusform>The anniversary file could not be read to the end. The %n anniversary read is shown.</numerusform>
            <numerusform>The anniversary file could not be read to the end. The %n anniversaries read are shown.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>바뀐 기념일 파일을 끝까지 읽지 못해, 가지고 있던 기념일 %n개를 그대로 보여 줍니다.</source>
        <translation>
            <numerusform>The changed anniversary file could not be read to the end, so the %n anniversary held before is still shown.</numerusform>
            <numerusform>The changed anniversary file could not be read to the end, so the %n anniversaries held before are still shown.</numerusform>
        </translation>
    </message>
    <message>
        <source>원래 파일을 보관하지 못했습니다. 보관할 수 있을 때까지 그 위에 저장하지 않습니다.</source>
        <translation>The original file could not be kept. Nothing is saved over it until it can be.</translation>
    </message>
    <message>
        <source>원래 파일은 %1 에 보관했습니다.</source>
        <translation>The original file was kept as %1.</translation>
    </message>
    <message numerus="yes">
        <source> 외 %n개</source>
        <translation>
            <numerusform> and %n more</numerusform>
            <numerusform> and %n more</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>동기화 충돌 사본 %1%2 에만 있던 기념일 %n개를 가져왔습니다:
%3%4</source>
        <translation>
            <numerusform>%n anniversary found only in the sync conflict copy %1%2 was brought in:
%3%4</numerusform>
            <numerusform>%n anniversaries found only in the sync conflict copies %1%2 were brought in:
%3%4</numerusform>
        </translation>
    </message>
    <message>
        <source>가져온 사본은 이름 끝에 &quot;%1&quot;를 붙여 옆에 두었습니다.</source>
        <translation>The copies brought in were moved aside, with &quot;%1&quot; added to their names.</translation>
    </message>
    <message>
        <source>기념일 파일을 저장하지 못했습니다. 다음 변경 때 다시 저장합니다.
%1</source>
        <translation>The anniversary file could not be saved. It is saved again with the next change.
%1</translation>
    </message>
    <message>
        <source>읽을 수 없던 원래 파일을 %1 에 보관했습니다.</source>
        <translation>The original file that could not be read was kept as %1.</translation>
    </message>
    <message>
        <source>캘린더 피드 파일 %1 을 쓰지 못했습니다. 다음 저장 때 다시 씁니다.
%2</source>
        <translation>The calendar feed file %1 could not be written. It is written again with the next save.
%2</translation>
    </message>
    <message>
        <source>%1 은 프로그램이 쓰는 파일이라 그 위에 내보낼 수 없습니다.</source>
        <translation>%1 is a file the program uses itself; nothing can be exported over it.</translation>
    </message>
    <message>
        <source>기념일을 저장하지 못해 내보내지 않았습니다.</source>
        <translation>The anniversaries could not be saved, so nothing was exported.</translation>
    </message>
    <message>
        <source>%1 에 쓰지 못했습니다.
%2</source>
        <translation>%1 could not be written.
%2</translation>
    </message>
    <message>
        <source>%1 을 열 수 없습니다.
%2</source>
        <translation>%1 cannot be opened.
%2</translation>
    </message>
    <message>
        <source>%1 은 읽을 수 있는 iCalendar 파일이 아니어서 아무것도 가져오지 않았습니다.
%2</source>
        <translation>%1 is not an iCalendar file that can be read, so nothing was imported.
%2</translation>
    </message>
    <message>
        <source>기념일 파일 %1 을 저장하지 못했고, 따로 보관할 곳도 없어 마지막 변경을 저장하지 못한 채 끝납니다.</source>
        <translation>The anniversary file %1 could not be saved, and there was nowhere else to keep it: the program ends without the last changes.</translation>
    </message>
    <message>
        <source>기념일 파일 %1 을 저장하지 못해, 마지막 변경까지 모든 기념일을 %2 에 따로 보관했습니다.</source>
        <translation>The anniversary file %1 could not be saved, so all anniversaries, with the last changes, were kept separately as %2.</translation>
    </message>
    <message numerus="yes">
        <source>%1이 다른 파일을 가리키는 링크라서 읽지 않았습니다.
%2 → %3
링크가 가리키는 파일은 읽지도 바꾸지도 않습니다. 가지고 있는 기념일 %n개를 보여 주고, 다음에 저장할 때 링크 자리에 기념일 파일을 씁니다.</source>
        <translation>
            <numerusform>%1 was not read: it is a link to another file.
%2 → %3
The file it points to is neither read nor changed. The %n anniversary held is shown, and the next save puts an anniversary file in the link&apos;s place.</numerusform>
            <numerusform>%1 was not read: it is a link to another file.
%2 → %3
The file it points to is neither read nor changed. The %n anniversaries held are shown, and the next save puts an anniversary file in the link&apos;s place.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 이(가) 보통 파일이 아니어서(장치, FIFO 또는 폴더) 읽지 않았습니다. 가지고 있는 기념일 %n개를 보여 주고, 다음에 저장할 때 그 자리에 기념일 파일을 씁니다.</source>
        <translation>
            <numerusform>%1 was not read: it is not a regular file (a device, a FIFO or a folder). The %n anniversary held is shown, and the next save puts an anniversary file in its place.</numerusform>
            <numerusform>%1 was not read: it is not a regular file (a device, a FIFO or a folder). The %n anniversaries held are shown, and the next save puts an anniversary file in its place.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CReminderScheduler</name>
    <message numerus="yes">
        <source>알림이 %n개 더 있습니다.</source>
        <translation>
            <numerusform>There is %n more reminder.</numerusform>
            <numerusform>There are %n more reminders.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CSettingWnd</name>
    <message>
        <source>불러오는 중…</source>
        <translation>Loading…</translation>
    </message>
    <message>
        <source>불투명도 조정</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>프로그램 설정</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Wendaly 기념일 D-day 위젯
github.com/wendaly/wendaly</source>
        <translation>Wendaly anniversary D-day widget
github.com/wendaly/wendaly</translation>
    </message>
    <message>
        <source>윈도우 시작 시 자동 실행</source>
        <translation>Start with Windows</translation>
    </message>
    <message>
        <source>시스템 시작 시 자동 실행</source>
        <translation>Start with the system</translation>
    </message>
    <message>
        <source>iCalendar로 내보내기…</source>
        <translation>Export to iCalendar…</translation>
    </message>
    <message>
        <source>iCalendar 가져오기…</source>
        <translation>Import iCalendar…</translation>
    </message>
    <message>
        <source>트레이 아이콘 표시</source>
        <translation>Show tray icon</translation>
    </message>
    <message>
        <source>캘린더 피드 파일 (wendaly.ics)</source>
        <translation>Calendar feed file (wendaly.ics)</translation>
    </message>
    <message>
        <source>모든 기념일을 wendal.xml 옆의 wendaly.ics 에 저장할 때마다 다시 씁니다. 캘린더 앱에서 이 파일을 구독할 수 있습니다.</source>
        <translation>Every save rewrites all anniversaries into wendaly.ics beside wendal.xml. A calendar app can subscribe to this file.</translation>
    </message>
    <message>
        <source>확인</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>이 데스크톱에는 트레이(알림 영역)가 없어 아이콘이 보이지 않습니다. 설정은 저장됩니다.</source>
        <translation>This desktop has no tray (notification area), so the icon is not shown. The setting is saved.</translation>
    </message>
    <message>
        <source>자동 실행을 등록하지 못했습니다. 시작 설정을 바꿀 수 있는지 확인하시기 바랍니다.</source>
        <translation>Starting with the system could not be set up. Please check that the startup settings can be changed.</translation>
    </message>
    <message>
        <source>자동 실행을 해제하지 못했습니다. 시작 설정을 바꿀 수 있는지 확인하시기 바랍니다.</source>
        <translation>Starting with the system could not be turned off. Please check that the startup settings can be changed.</translation>
    </message>
    <message numerus="yes">
        <source>기념일 %n개를 %1 에 내보냈습니다.</source>
        <translation>
            <numerusform>%n anniversary was exported to %1.</numerusform>
            <numerusform>%n anniversaries were exported to %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>언어: 시스템 설정</source>
        <translation>Language: as the system</translation>
    </message>
    <message>
        <source>한국어</source>
        <comment>the language&apos;s own name, as it stays</comment>
        <translation>한국어</translation>
    </message>
    <message>
        <source>화면의 언어. 바꾸면 다음에 시작할 때 적용됩니다.</source>
        <translation>The language of the interface. A change applies at the next start.</translation>
    </message>
    <message>
        <source>언어</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>바꾼 언어는 다음에 시작할 때 적용됩니다.</source>
        <translation>The new language applies at the next start.</translation>
    </message>
    <message>
        <source>글자 크기</source>
        <translation>Text size</translation>
    </message>
    <message>
        <source>설정</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>불투명도</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>고대비</source>
        <translation>High contrast</translation>
    </message>
    <message>
        <source>검은 바탕에 흰 글자로, 모든 글자를 또렷하게 보여 줍니다.</source>
        <translation>White text on black, so that every text stands out clearly.</translation>
    </message>
    <message>
        <source>기본</source>
        <comment>text size</comment>
        <translation>Default</translation>
    </message>
    <message>
        <source>시스템 따름</source>
        <comment>text size</comment>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>크게</source>
        <comment>text size</comment>
        <translation>Large</translation>
    </message>
    <message>
        <source>가져오는 중…</source>
        <translation>Importing…</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CTrayIcon</name>
    <message>
        <source>보이기</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>새 기념일</source>
        <translation>New anniversary</translation>
    </message>
    <message>
        <source>설정</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>항상 위</source>
        <translation>Always on top</translation>
    </message>
    <message>
        <source>종료</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>이 데스크톱에서는 항상 위에 둘 수 없습니다</source>
        <translation>This desktop cannot keep a window on top</translation>
    </message>
    <message>
        <source>다가오는 기념일이 없습니다</source>
        <translation>No anniversaries coming up</translation>
    </message>
</context>
<context>
    <name>CalendarTransfer</name>
    <message>
        <source>매주 반복</source>
        <translation>weekly</translation>
    </message>
    <message>
        <source>매월 반복</source>
        <translation>monthly</translation>
    </message>
    <message>
        <source>매일 반복</source>
        <translation>daily or more often</translation>
    </message>
    <message>
        <source>다른 반복 규칙</source>
        <translation>other repeat rules</translation>
    </message>
    <message>
        <source>여러 날 일정</source>
        <translation>multi-day events</translation>
    </message>
    <message>
        <source>반복 중 바뀐 날</source>
        <translation>changed occurrences</translation>
    </message>
    <message>
        <source>날짜 없음</source>
        <translation>no date</translation>
    </message>
    <message>
        <source>제목 없음</source>
        <translation>no title</translation>
    </message>
    <message>
        <source>반복에서 뺀 날</source>
        <translation>days left out of a repeat</translation>
    </message>
    <message>
        <source>반복에 더한 날</source>
        <translation>days added to a repeat</translation>
    </message>
    <message>
        <source>반복이 끝나는 날</source>
        <translation>the end of a repeat</translation>
    </message>
    <message>
        <source>둘째 이후 분류</source>
        <translation>further categories</translation>
    </message>
    <message>
        <source>둘째 이후 알림</source>
        <translation>further alarms</translation>
    </message>
    <message>
        <source>울릴 수 없는 알림</source>
        <translation>alarms the widget cannot ring</translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>a kind left out and how many</comment>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between kinds left out</comment>
        <translation>, </translation>
    </message>
    <message numerus="yes">
        <source>기념일 %n개를 가져왔습니다.</source>
        <translation>
            <numerusform>%n anniversary was imported.</numerusform>
            <numerusform>%n anniversaries were imported.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>일정 %n개는 같은 기념일의 다른 날이라 하나로 합쳤습니다.</source>
        <translation>
            <numerusform>%n event was another day of the same anniversary and was merged into it.</numerusform>
            <numerusform>%n events were other days of the same anniversary and were merged into it.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>이미 있는 일정 %n개는 건너뛰었습니다.</source>
        <translation>
            <numerusform>%n event already here was skipped.</numerusform>
            <numerusform>%n events already here were skipped.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>일정 %n개는 이 위젯이 담을 수 없어 건너뛰었습니다: %1</source>
        <translation>
            <numerusform>%n event was skipped because this widget cannot hold it: %1</numerusform>
            <numerusform>%n events were skipped because this widget cannot hold them: %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>일정 %n개는 이 위젯이 담을 수 없는 것을 빼고 가져왔습니다: %1</source>
        <translation>
            <numerusform>%n event was imported without what this widget cannot hold: %1</numerusform>
            <numerusform>%n events were imported without what this widget cannot hold: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DayText</name>
    <message>
        <source>%1</source>
        <comment>ordinal ending in 1: 1st, 21st</comment>
        <translation>%1st</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>ordinal ending in 2: 2nd, 22nd</comment>
        <translation>%1nd</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>ordinal ending in 3: 3rd, 23rd</comment>
        <translation>%1rd</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>other ordinals: 4th, 11th, 12th</comment>
        <translation>%1th</translation>
    </message>
    <message numerus="yes">
        <source>%n일</source>
        <comment>milestone: 100 days</comment>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message>
        <source>%1주년</source>
        <comment>milestone: 3rd anniversary</comment>
        <translation>%1 anniversary</translation>
    </message>
    <message>
        <source>(음 윤%1/%2)</source>
        <translation>(lunar leap %1/%2)</translation>
    </message>
    <message>
        <source>(음 %1/%2)</source>
        <translation>(lunar %1/%2)</translation>
    </message>
    <message>
        <source>놓친 알림 · %1 %2</source>
        <translation>Missed reminder · %1 %2</translation>
    </message>
    <message>
        <source>당일</source>
        <translation>On the day</translation>
    </message>
    <message numerus="yes">
        <source>%n일 전</source>
        <translation>
            <numerusform>%n day before</numerusform>
            <numerusform>%n days before</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n일 후</source>
        <translation>
            <numerusform>%n day after</numerusform>
            <numerusform>%n days after</numerusform>
        </translation>
    </message>
    <message>
        <source>기념일마다 %1</source>
        <translation>%1, at every milestone</translation>
    </message>
    <message>
        <source>매년 %1</source>
        <translation>%1, every year</translation>
    </message>
    <message numerus="yes">
        <source>%1 일</source>
        <comment>days left</comment>
        <translation>
            <numerusform>%1 day</numerusform>
            <numerusform>%1 days</numerusform>
        </translation>
    </message>
    <message>
        <source>0 일</source>
        <comment>days left: the day itself</comment>
        <translation>D-day</translation>
    </message>
</context>
<context>
    <name>DeleteQuestion</name>
    <message>
        <source>&apos;%1&apos;을(를) 삭제하시겠습니까?</source>
        <translation>Delete &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>삭제확인</source>
        <translation>Confirm deletion</translation>
    </message>
</context>
</TS>

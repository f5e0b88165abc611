<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CloudDiskTabWidget</name>
    <message>
        <source>Reload</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>My CloudDisk</source>
        <translation>我的云盘</translation>
    </message>
    <message>
        <source>Company CloudDisk</source>
        <translation>机构云盘</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>资料库</translation>
    </message>
    <message>
        <source>Cloud disk</source>
        <translation>云盘</translation>
    </message>
    <message>
        <source>Close cloud disk</source>
        <translation>关闭云盘</translation>
    </message>
</context>
<context>
    <name>CloudDiskWidget</name>
    <message>
        <source>Loading</source>
        <translation>加载中</translation>
    </message>
    <message>
        <source>Unable to open file %1, parameter error!</source>
        <translation>无法打开文件 %1，参数错误！</translation>
    </message>
    <message>
        <source>Cannot open image file in double teacher master classroom.</source>
        <translation>双师主讲教室中不能打开图片文件。</translation>
    </message>
    <message>
        <source>Cannot open edb file in double teacher master classroom.</source>
        <translation>双师主讲教室中不能打开 edb 文件。</translation>
    </message>
</context>
<context>
    <name>HostWindow</name>
    <message>
        <source>Classroom host</source>
        <translation>课堂主程序</translation>
    </message>
    <message>
        <source>Classroom</source>
        <translation>课堂</translation>
    </message>
    <message>
        <source>Local role</source>
        <translation>本地角色</translation>
    </message>
    <message>
        <source>0 Student</source>
        <translation>0 学生</translation>
    </message>
    <message>
        <source>1 Teacher</source>
        <translation>1 老师</translation>
    </message>
    <message>
        <source>2 Assistant</source>
        <translation>2 助教</translation>
    </message>
    <message>
        <source>3 Auditor</source>
        <translation>3 旁听</translation>
    </message>
    <message>
        <source>128 Second device</source>
        <translation>128 第二设备</translation>
    </message>
    <message>
        <source>129 Teacher, second device</source>
        <translation>129 老师（第二设备）</translation>
    </message>
    <message>
        <source>School id</source>
        <translation>学校 ID</translation>
    </message>
    <message>
        <source>Classroom type</source>
        <translation>教室类型</translation>
    </message>
    <message>
        <source>Master classroom (double teacher)</source>
        <translation>主讲教室（双师）</translation>
    </message>
    <message>
        <source>Close policy</source>
        <translation>关闭策略</translation>
    </message>
    <message>
        <source>(none stored)</source>
        <translation>（未保存）</translation>
    </message>
    <message>
        <source>UI language</source>
        <translation>界面语言</translation>
    </message>
    <message>
        <source>Role, school id and UI language are read when the panel is built: they apply at the next Open after a Drop.</source>
        <translation>角色、学校 ID 和界面语言在创建面板时读取：在“移除面板”后的下一次“打开云盘”时生效。</translation>
    </message>
    <message>
        <source>Core engine</source>
        <translation>核心引擎</translation>
    </message>
    <message>
        <source>Connection lost</source>
        <translation>连接断开</translation>
    </message>
    <message>
        <source>Connection back</source>
        <translation>连接恢复</translation>
    </message>
    <message>
        <source>Refresh My CloudDisk</source>
        <translation>刷新我的云盘</translation>
    </message>
    <message>
        <source>Refresh Company CloudDisk</source>
        <translation>刷新机构云盘</translation>
    </message>
    <message>
        <source>Cloud disk panel</source>
        <translation>云盘面板</translation>
    </message>
    <message>
        <source>Open cloud disk</source>
        <translation>打开云盘</translation>
    </message>
    <message>
        <source>My CloudDisk</source>
        <translation>我的云盘</translation>
    </message>
    <message>
        <source>Company CloudDisk</source>
        <translation>机构云盘</translation>
    </message>
    <message>
        <source>Drop panel</source>
        <translation>移除面板</translation>
    </message>
    <message>
        <source>What the host received</source>
        <translation>主程序收到的内容</translation>
    </message>
</context>
<context>
    <name>OruMessageBox</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>OruUtils</name>
    <message>
        <source>Information</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>询问</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
</context>
<context>
    <name>OruWebPage</name>
    <message>
        <source>The page at %1 says</source>
        <translation>%1 上的网页显示</translation>
    </message>
</context>
<context>
    <name>PageUnreachableNotice</name>
    <message>
        <source>No connection</source>
        <translation>无网络连接</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Load the cloud disk page again</source>
        <translation>重新加载云盘页面</translation>
    </message>
    <message>
        <source>the server refused the connection</source>
        <translation>服务器拒绝了连接</translation>
    </message>
    <message>
        <source>the connection was broken off</source>
        <translation>连接中断了</translation>
    </message>
    <message>
        <source>the server closed the connection</source>
        <translation>服务器关闭了连接</translation>
    </message>
    <message>
        <source>the connection failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>the server sent no answer</source>
        <translation>服务器没有返回任何内容</translation>
    </message>
    <message>
        <source>the server took too long to answer</source>
        <translation>服务器响应超时</translation>
    </message>
    <message>
        <source>the server&apos;s name is not known</source>
        <translation>无法识别服务器的名称</translation>
    </message>
    <message>
        <source>this computer is not connected to a network</source>
        <translation>这台电脑没有连接网络</translation>
    </message>
    <message>
        <source>the server&apos;s address cannot be reached</source>
        <translation>无法访问服务器的地址</translation>
    </message>
    <message>
        <source>the server&apos;s address is not valid</source>
        <translation>服务器的地址无效</translation>
    </message>
    <message>
        <source>the network changed</source>
        <translation>网络发生了变化</translation>
    </message>
    <message>
        <source>no secure connection could be made</source>
        <translation>无法建立安全连接</translation>
    </message>
    <message>
        <source>the address uses a port that is not allowed</source>
        <translation>该地址使用了不允许的端口</translation>
    </message>
    <message>
        <source>The school&apos;s cloud disk does not answer</source>
        <translation>学校的云盘没有响应</translation>
    </message>
    <message>
        <source>The school&apos;s cloud disk cannot be reached</source>
        <translation>无法连接学校的云盘</translation>
    </message>
    <message>
        <source>The cloud disk page was not found on the school&apos;s server</source>
        <translation>学校的服务器上找不到云盘页面</translation>
    </message>
    <message>
        <source>The school&apos;s cloud disk cannot show the page just now</source>
        <translation>学校的云盘暂时无法显示页面</translation>
    </message>
    <message>
        <source>The school&apos;s cloud disk does not show this page</source>
        <translation>学校的云盘不显示此页面</translation>
    </message>
    <message>
        <source>Details: the server answered with status %1</source>
        <translation>详细信息：服务器返回状态码 %1</translation>
    </message>
    <message>
        <source>Details: %1</source>
        <translation>详细信息：%1</translation>
    </message>
    <message>
        <source>Details: %1 (%2)</source>
        <translation>详细信息：%1（%2）</translation>
    </message>
    <message>
        <source>The page is tried again by itself.</source>
        <translation>页面会自动重试。</translation>
    </message>
    <message>
        <source>Trying again now…</source>
        <translation>正在重试…</translation>
    </message>
    <message>
        <source>It tries again by itself. Trying again in %1 s</source>
        <translation>会自动重试。%1 秒后重试</translation>
    </message>
    <message>
        <source>the page does not respond</source>
        <translation>页面没有响应</translation>
    </message>
    <message>
        <source>the server did not answer in time</source>
        <translation>服务器没有及时响应</translation>
    </message>
    <message>
        <source>the page did not connect to the classroom</source>
        <translation>页面没有连接到课堂</translation>
    </message>
    <message>
        <source>The cloud disk page does not respond</source>
        <translation>云盘页面没有响应</translation>
    </message>
</context>
<context>
    <name>ReceivedEvents</name>
    <message numerus="yes">
        <source>… %n earlier event(s) only in the event log</source>
        <translation>
            <numerusform>… 更早的 %n 个事件只在事件日志中</numerusform>
        </translation>
    </message>
</context>
</TS>
